// Build-time generator of the table of characters that a debug text shows as \u{hex}: those
// that extend a grapheme (Grapheme_Extend) and those that do not print (general category Cc,
// Cf, Cs, Co, Cn, Zl, Zp, or Zs other than the ASCII space). It reads Unicode's own data files
// and writes a C++ source file holding the set as sorted, merged ranges.
//
//   escaped_characters OUTPUT.cpp UnicodeData.txt DerivedCoreProperties.txt
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::uint32_t kCodeSpace = 0x110000;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool parse_hex(std::string_view s, std::uint32_t& out) {
  s = trim(s);
  if (s.empty() || s.size() > 6) return false;
  out = 0;
  for (char c : s) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
          : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    if (d < 0) return false;
    out = out * 16 + static_cast<std::uint32_t>(d);
  }
  return out < kCodeSpace;
}

std::vector<std::string_view> split(std::string_view line, char sep) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    std::size_t end = line.find(sep, start);
    fields.push_back(line.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

bool fail(const std::string& what) {
  std::cerr << "escaped_characters: " << what << "\n";
  return false;
}

// Marks every code point whose general category does not print. Code points the file does not
// list are unassigned (Cn); "<..., First>" and "<..., Last>" lines give a whole range.
bool read_categories(const char* path, std::vector<bool>& escaped) {
  std::ifstream in(path);
  if (!in) return fail(std::string("cannot read ") + path);
  std::vector<bool> listed(kCodeSpace, false);
  std::string line;
  std::uint32_t range_first = 0;
  bool in_range = false;
  int rows = 0;
  while (std::getline(in, line)) {
    if (trim(line).empty()) continue;
    auto fields = split(line, ';');
    std::uint32_t cp = 0;
    if (fields.size() < 3 || !parse_hex(fields[0], cp)) return fail("bad line in " + line);
    std::string_view name = fields[1];
    std::string_view category = trim(fields[2]);
    std::uint32_t first = cp;
    if (name.ends_with(", First>")) {
      range_first = cp;
      in_range = true;
      continue;
    }
    if (name.ends_with(", Last>")) {
      if (!in_range) return fail("range end without start: " + line);
      first = range_first;
      in_range = false;
    }
    bool unprintable = category == "Cc" || category == "Cf" || category == "Cs" ||
                       category == "Co" || category == "Cn" || category == "Zl" ||
                       category == "Zp" || (category == "Zs" && cp != 0x20);
    for (std::uint32_t c = first; c <= cp; ++c) {
      listed[c] = true;
      if (unprintable) escaped[c] = true;
    }
    ++rows;
  }
  if (rows < 1000) return fail(std::string("too few rows in ") + path);
  for (std::uint32_t c = 0; c < kCodeSpace; ++c)
    if (!listed[c]) escaped[c] = true;
  return true;
}

// Marks every code point with the Grapheme_Extend property; returns the data's version line.
bool read_grapheme_extend(const char* path, std::vector<bool>& escaped, std::string& version) {
  std::ifstream in(path);
  if (!in) return fail(std::string("cannot read ") + path);
  std::string line;
  int ranges = 0;
  while (std::getline(in, line)) {
    if (version.empty() && line.starts_with("# DerivedCoreProperties-")) {
      version = line.substr(std::string_view("# DerivedCoreProperties-").size());
      if (version.ends_with(".txt")) version.resize(version.size() - 4);
    }
    std::string_view content = line;
    content = content.substr(0, content.find('#'));
    if (trim(content).empty()) continue;
    auto fields = split(content, ';');
    if (fields.size() < 2 || trim(fields[1]) != "Grapheme_Extend") continue;
    std::string_view span = trim(fields[0]);
    std::uint32_t first = 0, last = 0;
    auto dots = span.find("..");
    if (dots == std::string_view::npos) {
      if (!parse_hex(span, first)) return fail("bad line: " + line);
      last = first;
    } else if (!parse_hex(span.substr(0, dots), first) || !parse_hex(span.substr(dots + 2), last)) {
      return fail("bad line: " + line);
    }
    for (std::uint32_t c = first; c <= last; ++c) escaped[c] = true;
    ++ranges;
  }
  if (ranges == 0) return fail(std::string("no Grapheme_Extend in ") + path);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: escaped_characters OUTPUT.cpp UnicodeData.txt DerivedCoreProperties.txt\n";
    return 2;
  }
  std::vector<bool> escaped(kCodeSpace, false);
  std::string version;
  if (!read_categories(argv[2], escaped) || !read_grapheme_extend(argv[3], escaped, version))
    return 1;

  std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
  std::uint64_t count = 0;
  for (std::uint32_t c = 0; c < kCodeSpace; ++c) {
    if (!escaped[c]) continue;
    ++count;
    if (!ranges.empty() && ranges.back().second + 1 == c) ranges.back().second = c;
    else ranges.emplace_back(c, c);
  }

  std::ostringstream out;
  out << "// Generated at build time by tools/escaped_characters.cpp from Unicode " << version
      << "; do not edit.\n"
      << "#include \"json/escaped_characters.h\"\n\n"
      << "namespace quorvin::json {\n\n"
      << "const std::string_view kEscapedCharactersUnicodeVersion = \"" << version << "\";\n\n"
      << "namespace {\n"
      << "constexpr CodePointRange kRanges[] = {\n";
  char buf[64];
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s{0x%X, 0x%X},", i % 4 == 0 ? "    " : " ",
                  ranges[i].first, ranges[i].second);
    out << buf;
    if (i % 4 == 3 || i + 1 == ranges.size()) out << "\n";
  }
  out << "};\n}  // namespace\n\n"
      << "const std::span<const CodePointRange> kEscapedCharacterRanges(kRanges);\n\n"
      << "}  // namespace quorvin::json\n";

  std::string text = out.str();
  {
    std::ifstream existing(argv[1], std::ios::binary);
    std::string old((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
    if (old == text) return 0;
  }
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file << text;
  if (!file) {
    fail(std::string("cannot write ") + argv[1]);
    return 1;
  }
  std::cout << "Unicode " << version << ": " << count << " code points shown escaped, in "
            << ranges.size() << " ranges\n";
  return 0;
}
