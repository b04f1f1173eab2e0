#include "platform/path_text.h"

#include <cstdint>

namespace quorvin {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

struct SequenceRule {
  std::size_t length;      // 0: the byte cannot start a sequence
  std::uint8_t low, high;  // allowed range of the second byte
};

SequenceRule rule_for(std::uint8_t lead) {
  if (lead < 0x80) return {1, 0, 0};
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// Number of bytes at the start of `s` that form one valid character (`valid` true), or the
// maximal start of a sequence that cannot be completed (`valid` false, replaced as a whole).
std::size_t next_unit(std::string_view s, bool& valid) {
  auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  SequenceRule rule = rule_for(byte(0));
  valid = false;
  if (rule.length == 1) {
    valid = true;
    return 1;
  }
  if (rule.length == 0) return 1;
  if (s.size() < 2 || byte(1) < rule.low || byte(1) > rule.high) return 1;
  std::size_t n = 2;
  while (n < rule.length && n < s.size() && byte(n) >= 0x80 && byte(n) <= 0xBF) ++n;
  valid = n == rule.length;
  return n;
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    bool valid = false;
    std::size_t n = next_unit(bytes, valid);
    out.append(valid ? bytes.substr(0, n) : kReplacement);
    bytes.remove_prefix(n);
  }
  return out;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(
      std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string path_to_utf8_lossy(const std::filesystem::path& path) {
  return utf8_lossy(path.native());
}

}  // namespace quorvin
