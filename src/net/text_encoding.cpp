/*
 * Maps web encoding labels onto a fixed table of encodings and decodes bytes in any of them into
 * UTF-8. A label is trimmed, lower-cased and binary-searched in kLabels. Its canonical name is
 * then found by a linear scan of kEncodings, and the pointers and references handed out point into
 * that static table. decode_to_utf8 dispatches on the entry's kind: UTF-8 and UTF-16 are decoded
 * here, x-user-defined maps bytes arithmetically, replacement yields one U+FFFD, and every other
 * encoding goes through an iconv converter opened for that call.
 */
#include "net/text_encoding.h"

#include "base/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <iterator>

namespace quorvin {

namespace {

using Kind = TextEncoding::Kind;

// Each canonical name appears once, and the first entry must stay UTF-8 because encoding_named
// falls back to index 0. Some web encodings share one iconv converter (gbk and gb18030, iso-8859-8
// and iso-8859-8-i), and only the windows-* entries set c1_fallback.
constexpr std::array<TextEncoding, 40> kEncodings{{
    {"utf-8", Kind::Utf8, nullptr, false},
    {"ibm866", Kind::Iconv, "CP866", false},
    {"iso-8859-2", Kind::Iconv, "ISO-8859-2", false},
    {"iso-8859-3", Kind::Iconv, "ISO-8859-3", false},
    {"iso-8859-4", Kind::Iconv, "ISO-8859-4", false},
    {"iso-8859-5", Kind::Iconv, "ISO-8859-5", false},
    {"iso-8859-6", Kind::Iconv, "ISO-8859-6", false},
    {"iso-8859-7", Kind::Iconv, "ISO-8859-7", false},
    {"iso-8859-8", Kind::Iconv, "ISO-8859-8", false},
    {"iso-8859-8-i", Kind::Iconv, "ISO-8859-8", false},
    {"iso-8859-10", Kind::Iconv, "ISO-8859-10", false},
    {"iso-8859-13", Kind::Iconv, "ISO-8859-13", false},
    {"iso-8859-14", Kind::Iconv, "ISO-8859-14", false},
    {"iso-8859-15", Kind::Iconv, "ISO-8859-15", false},
    {"iso-8859-16", Kind::Iconv, "ISO-8859-16", false},
    {"koi8-r", Kind::Iconv, "KOI8-R", false},
    {"koi8-u", Kind::Iconv, "KOI8-RU", false},
    {"macintosh", Kind::Iconv, "MACINTOSH", false},
    {"windows-874", Kind::Iconv, "CP874", true},
    {"windows-1250", Kind::Iconv, "CP1250", true},
    {"windows-1251", Kind::Iconv, "CP1251", true},
    {"windows-1252", Kind::Iconv, "CP1252", true},
    {"windows-1253", Kind::Iconv, "CP1253", true},
    {"windows-1254", Kind::Iconv, "CP1254", true},
    {"windows-1255", Kind::Iconv, "CP1255", true},
    {"windows-1256", Kind::Iconv, "CP1256", true},
    {"windows-1257", Kind::Iconv, "CP1257", true},
    {"windows-1258", Kind::Iconv, "CP1258", true},
    {"x-mac-cyrillic", Kind::Iconv, "MAC-CYRILLIC", false},
    {"gbk", Kind::Iconv, "GB18030", false},
    {"gb18030", Kind::Iconv, "GB18030", false},
    {"big5", Kind::Iconv, "BIG5-HKSCS", false},
    {"euc-jp", Kind::Iconv, "EUC-JP", false},
    {"iso-2022-jp", Kind::Iconv, "ISO-2022-JP", false},
    {"shift_jis", Kind::Iconv, "CP932", false},
    {"euc-kr", Kind::Iconv, "CP949", false},
    {"utf-16be", Kind::Utf16Be, nullptr, false},
    {"utf-16le", Kind::Utf16Le, nullptr, false},
    {"x-user-defined", Kind::UserDefined, nullptr, false},
    {"replacement", Kind::Replacement, nullptr, false},
}};

// Pairs a lower-case label with the name field of a kEncodings entry; every encoding named in
// kLabels must exist in kEncodings, or the lookup silently yields UTF-8.
struct Label {
  const char* label;
  const char* encoding;
};

// Every label of the web's encoding table, sorted by label.
constexpr Label kLabels[] = {
    {"866", "ibm866"},
    {"ansi_x3.4-1968", "windows-1252"},
    {"arabic", "iso-8859-6"},
    {"ascii", "windows-1252"},
    {"asmo-708", "iso-8859-6"},
    {"big5", "big5"},
    {"big5-hkscs", "big5"},
    {"chinese", "gbk"},
    {"cn-big5", "big5"},
    {"cp1250", "windows-1250"},
    {"cp1251", "windows-1251"},
    {"cp1252", "windows-1252"},
    {"cp1253", "windows-1253"},
    {"cp1254", "windows-1254"},
    {"cp1255", "windows-1255"},
    {"cp1256", "windows-1256"},
    {"cp1257", "windows-1257"},
    {"cp1258", "windows-1258"},
    {"cp819", "windows-1252"},
    {"cp866", "ibm866"},
    {"csbig5", "big5"},
    {"cseuckr", "euc-kr"},
    {"cseucpkdfmtjapanese", "euc-jp"},
    {"csgb2312", "gbk"},
    {"csibm866", "ibm866"},
    {"csiso2022jp", "iso-2022-jp"},
    {"csiso2022kr", "replacement"},
    {"csiso58gb231280", "gbk"},
    {"csiso88596e", "iso-8859-6"},
    {"csiso88596i", "iso-8859-6"},
    {"csiso88598e", "iso-8859-8"},
    {"csiso88598i", "iso-8859-8-i"},
    {"csisolatin1", "windows-1252"},
    {"csisolatin2", "iso-8859-2"},
    {"csisolatin3", "iso-8859-3"},
    {"csisolatin4", "iso-8859-4"},
    {"csisolatin5", "windows-1254"},
    {"csisolatin6", "iso-8859-10"},
    {"csisolatin9", "iso-8859-15"},
    {"csisolatinarabic", "iso-8859-6"},
    {"csisolatincyrillic", "iso-8859-5"},
    {"csisolatingreek", "iso-8859-7"},
    {"csisolatinhebrew", "iso-8859-8"},
    {"cskoi8r", "koi8-r"},
    {"csksc56011987", "euc-kr"},
    {"csmacintosh", "macintosh"},
    {"csshiftjis", "shift_jis"},
    {"csunicode", "utf-16le"},
    {"cyrillic", "iso-8859-5"},
    {"dos-874", "windows-874"},
    {"ecma-114", "iso-8859-6"},
    {"ecma-118", "iso-8859-7"},
    {"elot_928", "iso-8859-7"},
    {"euc-jp", "euc-jp"},
    {"euc-kr", "euc-kr"},
    {"gb18030", "gb18030"},
    {"gb2312", "gbk"},
    {"gb_2312", "gbk"},
    {"gb_2312-80", "gbk"},
    {"gbk", "gbk"},
    {"greek", "iso-8859-7"},
    {"greek8", "iso-8859-7"},
    {"hebrew", "iso-8859-8"},
    {"hz-gb-2312", "replacement"},
    {"ibm819", "windows-1252"},
    {"ibm866", "ibm866"},
    {"iso-10646-ucs-2", "utf-16le"},
    {"iso-2022-cn", "replacement"},
    {"iso-2022-cn-ext", "replacement"},
    {"iso-2022-jp", "iso-2022-jp"},
    {"iso-2022-kr", "replacement"},
    {"iso-8859-1", "windows-1252"},
    {"iso-8859-10", "iso-8859-10"},
    {"iso-8859-11", "windows-874"},
    {"iso-8859-13", "iso-8859-13"},
    {"iso-8859-14", "iso-8859-14"},
    {"iso-8859-15", "iso-8859-15"},
    {"iso-8859-16", "iso-8859-16"},
    {"iso-8859-2", "iso-8859-2"},
    {"iso-8859-3", "iso-8859-3"},
    {"iso-8859-4", "iso-8859-4"},
    {"iso-8859-5", "iso-8859-5"},
    {"iso-8859-6", "iso-8859-6"},
    {"iso-8859-6-e", "iso-8859-6"},
    {"iso-8859-6-i", "iso-8859-6"},
    {"iso-8859-7", "iso-8859-7"},
    {"iso-8859-8", "iso-8859-8"},
    {"iso-8859-8-e", "iso-8859-8"},
    {"iso-8859-8-i", "iso-8859-8-i"},
    {"iso-8859-9", "windows-1254"},
    {"iso-ir-100", "windows-1252"},
    {"iso-ir-101", "iso-8859-2"},
    {"iso-ir-109", "iso-8859-3"},
    {"iso-ir-110", "iso-8859-4"},
    {"iso-ir-126", "iso-8859-7"},
    {"iso-ir-127", "iso-8859-6"},
    {"iso-ir-138", "iso-8859-8"},
    {"iso-ir-144", "iso-8859-5"},
    {"iso-ir-148", "windows-1254"},
    {"iso-ir-149", "euc-kr"},
    {"iso-ir-157", "iso-8859-10"},
    {"iso-ir-58", "gbk"},
    {"iso8859-1", "windows-1252"},
    {"iso8859-10", "iso-8859-10"},
    {"iso8859-11", "windows-874"},
    {"iso8859-13", "iso-8859-13"},
    {"iso8859-14", "iso-8859-14"},
    {"iso8859-15", "iso-8859-15"},
    {"iso8859-2", "iso-8859-2"},
    {"iso8859-3", "iso-8859-3"},
    {"iso8859-4", "iso-8859-4"},
    {"iso8859-5", "iso-8859-5"},
    {"iso8859-6", "iso-8859-6"},
    {"iso8859-7", "iso-8859-7"},
    {"iso8859-8", "iso-8859-8"},
    {"iso8859-9", "windows-1254"},
    {"iso88591", "windows-1252"},
    {"iso885910", "iso-8859-10"},
    {"iso885911", "windows-874"},
    {"iso885913", "iso-8859-13"},
    {"iso885914", "iso-8859-14"},
    {"iso885915", "iso-8859-15"},
    {"iso88592", "iso-8859-2"},
    {"iso88593", "iso-8859-3"},
    {"iso88594", "iso-8859-4"},
    {"iso88595", "iso-8859-5"},
    {"iso88596", "iso-8859-6"},
    {"iso88597", "iso-8859-7"},
    {"iso88598", "iso-8859-8"},
    {"iso88599", "windows-1254"},
    {"iso_8859-1", "windows-1252"},
    {"iso_8859-15", "iso-8859-15"},
    {"iso_8859-1:1987", "windows-1252"},
    {"iso_8859-2", "iso-8859-2"},
    {"iso_8859-2:1987", "iso-8859-2"},
    {"iso_8859-3", "iso-8859-3"},
    {"iso_8859-3:1988", "iso-8859-3"},
    {"iso_8859-4", "iso-8859-4"},
    {"iso_8859-4:1988", "iso-8859-4"},
    {"iso_8859-5", "iso-8859-5"},
    {"iso_8859-5:1988", "iso-8859-5"},
    {"iso_8859-6", "iso-8859-6"},
    {"iso_8859-6:1987", "iso-8859-6"},
    {"iso_8859-7", "iso-8859-7"},
    {"iso_8859-7:1987", "iso-8859-7"},
    {"iso_8859-8", "iso-8859-8"},
    {"iso_8859-8:1988", "iso-8859-8"},
    {"iso_8859-9", "windows-1254"},
    {"iso_8859-9:1989", "windows-1254"},
    {"koi", "koi8-r"},
    {"koi8", "koi8-r"},
    {"koi8-r", "koi8-r"},
    {"koi8-ru", "koi8-u"},
    {"koi8-u", "koi8-u"},
    {"koi8_r", "koi8-r"},
    {"korean", "euc-kr"},
    {"ks_c_5601-1987", "euc-kr"},
    {"ks_c_5601-1989", "euc-kr"},
    {"ksc5601", "euc-kr"},
    {"ksc_5601", "euc-kr"},
    {"l1", "windows-1252"},
    {"l2", "iso-8859-2"},
    {"l3", "iso-8859-3"},
    {"l4", "iso-8859-4"},
    {"l5", "windows-1254"},
    {"l6", "iso-8859-10"},
    {"l9", "iso-8859-15"},
    {"latin1", "windows-1252"},
    {"latin2", "iso-8859-2"},
    {"latin3", "iso-8859-3"},
    {"latin4", "iso-8859-4"},
    {"latin5", "windows-1254"},
    {"latin6", "iso-8859-10"},
    {"logical", "iso-8859-8-i"},
    {"mac", "macintosh"},
    {"macintosh", "macintosh"},
    {"ms_kanji", "shift_jis"},
    {"replacement", "replacement"},
    {"shift-jis", "shift_jis"},
    {"shift_jis", "shift_jis"},
    {"sjis", "shift_jis"},
    {"sun_eu_greek", "iso-8859-7"},
    {"tis-620", "windows-874"},
    {"ucs-2", "utf-16le"},
    {"unicode", "utf-16le"},
    {"unicode-1-1-utf-8", "utf-8"},
    {"unicode11utf8", "utf-8"},
    {"unicode20utf8", "utf-8"},
    {"unicodefeff", "utf-16le"},
    {"unicodefffe", "utf-16be"},
    {"us-ascii", "windows-1252"},
    {"utf-16", "utf-16le"},
    {"utf-16be", "utf-16be"},
    {"utf-16le", "utf-16le"},
    {"utf-8", "utf-8"},
    {"utf8", "utf-8"},
    {"visual", "iso-8859-8"},
    {"windows-1250", "windows-1250"},
    {"windows-1251", "windows-1251"},
    {"windows-1252", "windows-1252"},
    {"windows-1253", "windows-1253"},
    {"windows-1254", "windows-1254"},
    {"windows-1255", "windows-1255"},
    {"windows-1256", "windows-1256"},
    {"windows-1257", "windows-1257"},
    {"windows-1258", "windows-1258"},
    {"windows-31j", "shift_jis"},
    {"windows-874", "windows-874"},
    {"windows-949", "euc-kr"},
    {"x-cp1250", "windows-1250"},
    {"x-cp1251", "windows-1251"},
    {"x-cp1252", "windows-1252"},
    {"x-cp1253", "windows-1253"},
    {"x-cp1254", "windows-1254"},
    {"x-cp1255", "windows-1255"},
    {"x-cp1256", "windows-1256"},
    {"x-cp1257", "windows-1257"},
    {"x-cp1258", "windows-1258"},
    {"x-euc-jp", "euc-jp"},
    {"x-gbk", "gbk"},
    {"x-mac-cyrillic", "x-mac-cyrillic"},
    {"x-mac-roman", "macintosh"},
    {"x-mac-ukrainian", "x-mac-cyrillic"},
    {"x-sjis", "shift_jis"},
    {"x-unicode20utf8", "utf-8"},
    {"x-user-defined", "x-user-defined"},
    {"x-x-big5", "big5"},
};

// Compares by content in a linear scan; a name not in the table yields kEncodings[0], the UTF-8
// entry, rather than failing.
const TextEncoding& encoding_named(std::string_view name) {
  for (const auto& encoding : kEncodings) {
    if (name == encoding.name) return encoding;
  }
  return kEncodings[0];
}

// Only tab, line feed, form feed, carriage return and space count, so a vertical tab or a
// non-ASCII blank stays part of the label.
bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

constexpr char32_t kReplacement = 0xFFFD;


// Reads the input as 16-bit units and pairs a lead surrogate (D800 to DBFF) with a following trail
// (DC00 to DFFF) into one code point; a lead without a trail, a lone trail and a trailing odd byte
// each become U+FFFD. Example, little-endian bytes 3D D8 00 DE: the units D83D and DE00 give
// 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
std::string decode_utf16(std::string_view bytes, bool big_endian) {
  std::string out;
  out.reserve(bytes.size());
  char32_t lead = 0;  // pending lead surrogate, 0 when none
  std::size_t i = 0;
  // Stepping two bytes while a whole unit remains leaves i short of the size only when the input
  // has an odd length.
  for (; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    // Zero is never a lead surrogate, which is why lead == 0 can stand for no pending lead.
    const char32_t unit = big_endian ? (b0 << 8) | b1 : (b1 << 8) | b0;
    if (lead != 0) {
      if (unit >= 0xDC00 && unit <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((lead - 0xD800) << 10) + (unit - 0xDC00));
        lead = 0;
        continue;
      }
      // The pending lead had no trail, so it becomes U+FFFD and the current unit falls through to
      // be handled on its own rather than being dropped.
      append_utf8(out, kReplacement);
      lead = 0;
    }
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      lead = unit;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, unit);
    }
  }
  // An unpaired final lead and a left-over odd byte together still produce only one U+FFFD.
  if (lead != 0 || i < bytes.size()) append_utf8(out, kReplacement);
  return out;
}

// x-user-defined: ASCII stays, the bytes 0x80 to 0xFF map onto U+F780 to U+F7FF.
std::string decode_user_defined(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Example: byte 0x41 stays as it is, and 0xA5 becomes 0xF780 + 0x25 = U+F7A5.
  for (unsigned char b : bytes) append_utf8(out, b < 0x80 ? b : 0xF780 + (b - 0x80));
  return out;
}

// Opens a fresh iconv descriptor on each call, so no converter state carries over between inputs.
// Output is gathered through a 4096-byte stack buffer and appended after every iconv round,
// whatever that round returned, so partial progress is kept. Empty input skips the loop and only
// flushes.
std::string decode_with_iconv(const TextEncoding& encoding, std::string_view bytes) {
  std::string out;
  iconv_t cd = iconv_open("UTF-8", encoding.iconv_name);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    // The system lacks this converter: keep ASCII, replace everything else.
    for (unsigned char b : bytes) append_utf8(out, b < 0x80 ? b : kReplacement);
    return out;
  }
  // iconv's signature takes a non-const char**; it advances in and in_left past the bytes it has
  // consumed.
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char buffer[4096];
  while (in_left > 0) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t rc = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    // A result other than -1 means all remaining input was converted.
    if (rc != static_cast<std::size_t>(-1)) break;
    // E2BIG only means the buffer filled; its contents were just appended, so the next round
    // starts with the buffer empty again.
    if (errno == E2BIG) continue;
    // An invalid byte is replaced and skipped one byte at a time, and then conversion resumes.
    // Example with c1_fallback set: a rejected byte 0x81 becomes U+0081, while without it the byte
    // becomes U+FFFD.
    if (errno == EILSEQ) {
      const auto b = static_cast<unsigned char>(*in);
      append_utf8(out, encoding.c1_fallback && b >= 0x80 && b <= 0x9F ? char32_t{b} : kReplacement);
      ++in;
      --in_left;
      continue;
    }
    // EINVAL: the input ends inside a sequence.
    append_utf8(out, kReplacement);
    break;
  }
  // Flush whatever a stateful converter still holds.
  char* dst = buffer;
  std::size_t dst_left = sizeof buffer;
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer, static_cast<std::size_t>(dst - buffer));
  // Every path that opened the descriptor reaches this close.
  iconv_close(cd);
  return out;
}

}  // namespace

// Example: the label " UTF8" trims to "UTF8", lower-cases to "utf8" and finds the utf-8 entry.
// Only A to Z are folded. std::lower_bound needs kLabels sorted in byte order, and an entry out of
// order could be missed.
const TextEncoding* encoding_for_label(std::string_view label) {
  while (!label.empty() && is_ascii_whitespace(label.front())) label.remove_prefix(1);
  while (!label.empty() && is_ascii_whitespace(label.back())) label.remove_suffix(1);
  std::string key(label);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  const auto it = std::lower_bound(std::begin(kLabels), std::end(kLabels), key,
                                   [](const Label& entry, const std::string& wanted) {
                                     return std::string_view(entry.label) < wanted;
                                   });
  // lower_bound gives the first entry not less than the key, so an exact comparison decides. An
  // empty label also ends here with nullptr.
  if (it == std::end(kLabels) || key != it->label) return nullptr;
  // The result points into the static kEncodings array, so callers may keep it for the program's
  // lifetime.
  return &encoding_named(it->encoding);
}

// Each helper repeats the linear name lookup on every call, and the references point into
// kEncodings.
const TextEncoding& utf8_encoding() { return encoding_named("utf-8"); }
const TextEncoding& utf16le_encoding() { return encoding_named("utf-16le"); }
const TextEncoding& utf16be_encoding() { return encoding_named("utf-16be"); }

std::string decode_to_utf8(const TextEncoding& encoding, std::string_view bytes) {
  switch (encoding.kind) {
    case Kind::Utf8: return utf8_lossy(bytes);
    case Kind::Utf16Le: return decode_utf16(bytes, false);
    case Kind::Utf16Be: return decode_utf16(bytes, true);
    case Kind::UserDefined: return decode_user_defined(bytes);
    // Any non-empty input, however long, yields exactly one U+FFFD, and empty input yields empty
    // text.
    case Kind::Replacement: return bytes.empty() ? std::string() : std::string("\xEF\xBF\xBD");
    case Kind::Iconv: return decode_with_iconv(encoding, bytes);
  }
  // Reached only for a kind value outside the listed enumerators; such input is decoded as UTF-8.
  return utf8_lossy(bytes);
}

}  // namespace quorvin
