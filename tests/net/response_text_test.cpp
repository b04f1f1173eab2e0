/*
 * Fixes how decode_response_text turns a response body into UTF-8 using its Content-Type header. A
 * byte order mark at the start decides the encoding and is removed. Otherwise the charset
 * parameter is looked up with encoding_for_label. A missing, unknown or unparsable header means
 * UTF-8. Malformed input becomes replacement characters rather than an error. The lower pieces are
 * tested on their own too: decode_to_utf8 with a chosen encoding, the label lookup, and
 * parse_media_type with content_type_charset.
 */
#include "net/response_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "net/media_type.h"
#include "net/text_encoding.h"

namespace quorvin {
namespace {

// One table row: a label for failure output, the header or nullopt for none, the raw body, and the
// UTF-8 text expected.
struct DecodeCase {
  const char* what;
  std::optional<std::string> content_type;
  std::string body;
  std::string expected;
};

TEST(ResponseText, DecodesByCharsetAndByteOrderMark) {
  // The rows show that labels match ignoring case, with quotes and blanks around them removed, and
  // that aliases resolve (ISO-8859-1 to windows-1252, unicode to utf-16le). The replacement
  // encoding turns the whole body into one replacement character, and an unknown label falls back
  // to UTF-8. A header that fails to parse, lacks a subtype or holds non-ASCII bytes is ignored
  // entirely, so its charset is not used. Only one leading mark is removed.
  const DecodeCase cases[] = {
      {"no header is UTF-8", std::nullopt, "caf\xC3\xA9", "caf\xC3\xA9"},
      {"no charset is UTF-8", "application/json", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"windows-1252", "application/json; charset=windows-1252", "caf\xE9 \x80",
       "caf\xC3\xA9 \xE2\x82\xAC"},
      {"latin1 is windows-1252", "text/plain;charset=ISO-8859-1", "\x80\x81",
       "\xE2\x82\xAC\xC2\x81"},
      {"quoted, padded, capitals", "text/plain; CharSet=\" Windows-1251 \"", "\xC4\xE0",
       "\xD0\x94\xD0\xB0"},
      {"utf-16le label", "application/json; charset=utf-16le", std::string("{\0}\0", 4), "{}"},
      {"unicode label is utf-16le", "text/plain; charset=unicode", std::string("a\0", 2), "a"},
      {"utf-16be label", "text/plain; charset=UTF-16BE", std::string("\0a\0b", 4), "ab"},
      {"shift_jis", "text/plain; charset=sjis", "\x82\xA0", "\xE3\x81\x82"},
      {"gbk", "text/plain; charset=gb2312", "\xC4\xE3", "\xE4\xBD\xA0"},
      {"euc-kr", "text/plain; charset=korean", "\xB0\xA1", "\xEA\xB0\x80"},
      {"koi8-u", "text/plain; charset=koi8-u", "\xC1\xAE", "\xD0\xB0\xD1\x9E"},
      {"x-user-defined", "text/plain; charset=x-user-defined", "a\x80", "a\xEF\x9E\x80"},
      {"replacement encoding", "text/plain; charset=iso-2022-kr", "{}", "\xEF\xBF\xBD"},
      {"unknown label is UTF-8", "text/plain; charset=klingon", "caf\xC3\xA9", "caf\xC3\xA9"},
      {"unparsable media type is UTF-8", "text/plain; charset=latin1; broken", "\xE9",
       "\xEF\xBF\xBD"},
      {"no subtype is UTF-8", "text; charset=latin1", "\xE9", "\xEF\xBF\xBD"},
      {"non-ASCII header is UTF-8", "text/plain; charset=latin1; x=\xC3\xA9", "\xE9",
       "\xEF\xBF\xBD"},
      {"UTF-8 mark wins and goes", "text/plain; charset=windows-1252", "\xEF\xBB\xBF{\xC3\xA9}",
       "{\xC3\xA9}"},
      {"UTF-16LE mark wins and goes", "application/json; charset=utf-8",
       std::string("\xFF\xFE{\0}\0", 6), "{}"},
      {"UTF-16BE mark wins and goes", std::nullopt, std::string("\xFE\xFF\0{\0}", 6), "{}"},
      {"only the first mark goes", std::nullopt, "\xEF\xBB\xBF\xEF\xBB\xBFx",
       "\xEF\xBB\xBFx"},
  };
  for (const auto& c : cases) {
    // Turns the owned optional string into the optional view the function takes.
    const std::optional<std::string_view> type =
        c.content_type ? std::optional<std::string_view>(*c.content_type) : std::nullopt;
    EXPECT_EQ(decode_response_text(c.body, type), c.expected) << c.what;
  }
}

// A sequence cut short after valid leading bytes, whether by another byte or by the end, becomes
// one replacement, and the byte after it is kept. Bytes that can never form a character, as in the
// surrogate and overlong rows, become one replacement each.
TEST(ResponseText, MalformedSequencesBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::pair<std::string, std::string> utf8_cases[] = {
      {"a\xC3(b", "a" + fffd + "(b"},
      {"\xF0\x9F\x98", fffd},                 // truncated at the end: one replacement
      {"\xED\xA0\x80", fffd + fffd + fffd},   // an encoded surrogate
      {"\xC0\xAF", fffd + fffd},              // overlong
      {"\xFF", fffd},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& [in, out] : utf8_cases) EXPECT_EQ(decode_response_text(in, std::nullopt), out);

  // For UTF-16LE a trailing odd byte and each unpaired surrogate half become one replacement,
  // while a proper lead/trail pair becomes one four-byte UTF-8 character.
  const auto& le = utf16le_encoding();
  EXPECT_EQ(decode_to_utf8(le, std::string("a\0b", 3)), "a" + fffd);              // odd byte
  EXPECT_EQ(decode_to_utf8(le, std::string("\x00\xD8" "a\0", 4)), fffd + "a");   // lone lead
  EXPECT_EQ(decode_to_utf8(le, std::string("\x00\xDC", 2)), fffd);               // lone trail
  EXPECT_EQ(decode_to_utf8(le, std::string("\x3D\xD8\x00\xDE", 4)), "\xF0\x9F\x98\x80");

  // A byte a legacy encoding does not define.
  EXPECT_EQ(decode_response_text("a\xFF" "b", "text/plain; charset=iso-8859-8"),
            "a" + fffd + "b");
}

// Blanks around a label are trimmed and case is ignored. Each label maps to its encoding's
// canonical name, including aliases across families such as us-ascii to windows-1252.
TEST(TextEncoding, LooksUpEveryKindOfLabel) {
  const std::pair<const char*, const char*> cases[] = {
      {"utf8", "utf-8"},           {"UNICODE-1-1-UTF-8", "utf-8"},
      {"x-unicode20utf8", "utf-8"}, {" \tlatin1\n", "windows-1252"},
      {"us-ascii", "windows-1252"}, {"iso-8859-9", "windows-1254"},
      {"tis-620", "windows-874"},  {"x-sjis", "shift_jis"},
      {"koi8-ru", "koi8-u"},       {"csunicode", "utf-16le"},
      {"unicodefffe", "utf-16be"}, {"hz-gb-2312", "replacement"},
      {"logical", "iso-8859-8-i"}, {"x-mac-ukrainian", "x-mac-cyrillic"},
      {"big5-hkscs", "big5"},      {"csiso2022jp", "iso-2022-jp"},
  };
  for (const auto& [label, name] : cases) {
    const TextEncoding* encoding = encoding_for_label(label);
    ASSERT_NE(encoding, nullptr) << label;
    EXPECT_STREQ(encoding->name, name) << label;
  }
  // Near misses, with an underscore, an inner space or extra characters, give nullptr, as does the
  // empty label.
  for (const char* unknown : {"", "utf-7", "latin 1", "utf_8", "iso-8859-1x"}) {
    EXPECT_EQ(encoding_for_label(unknown), nullptr) << unknown;
  }
}

// Type and subtype come back lowercased, the parameter name matches ignoring case, a backslash
// escape inside quotes is removed, and a trailing ';' is accepted.
TEST(MediaType, ParsesParametersAndRefusesMalformedValues) {
  const auto parsed = parse_media_type("Text/HTML ; Charset=\"a\\\"b\"; level=1;");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->type, "text");
  EXPECT_EQ(parsed->subtype, "html");
  EXPECT_EQ(parsed->parameter("charset"), "a\"b");
  EXPECT_EQ(parsed->parameter("level"), "1");
  EXPECT_EQ(content_type_charset("application/json"), std::nullopt);
  // Any of these makes the parse fail: a missing slash or part, a parameter without '=' or without
  // a name, an unclosed quote, text after the subtype, or a control byte.
  for (const char* bad : {"", "text", "text/", "/plain", "text/plain; charset", "text/plain x",
                          "text/plain; charset=\"open", "text/plain; =x", "text/pl\x7F" "ain"}) {
    EXPECT_FALSE(parse_media_type(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace quorvin
