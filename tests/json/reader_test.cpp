/*
 * Tests the JSON reader by checking exact outcome texts, including the "at line L column C" place
 * where reading stopped. Generic documents go through parse_value, and typed documents go through
 * record readers such as deserialize_server_config. The cases cover syntax errors, how numbers and
 * strings are read and unescaped, repeated keys, and the nesting limit. They also cover the syntax
 * and UTF-8 checks that still apply to values a record skips, and type errors that show the value
 * found. The last tests check that from_value and command_argument give the same texts without a
 * place.
 */
#include "json/reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "config/client_manifest_patch.h"
#include "config/server_config.h"
#include "json/record.h"

namespace quorvin::json {
namespace {

// Collapses a Result to "OK" or its message, so each table case compares a single string.
std::string parse_outcome(std::string_view text) {
  Result<Value> value = parse_value(text);
  return value.ok() ? "OK" : value.error().message();
}

TEST(JsonReader, SyntaxErrorsOfGenericValues) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Columns point at the character where reading stopped: "[1,]" stops on the `]` at column 4,
  // "1.x" on the x at column 3, while "1." runs out after the dot at column 2. Empty input reports
  // column 0 because nothing was read.
  const Case cases[] = {
      {"[1,]", "trailing comma at line 1 column 4"},
      {"{\"a\":1,}", "trailing comma at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\"}", "expected `,` or `}` at line 1 column 8"},
      {"01", "invalid number at line 1 column 2"},
      {"1.", "EOF while parsing a value at line 1 column 2"},
      {"1.x", "invalid number at line 1 column 3"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"1ex", "invalid number at line 1 column 3"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e400", "number out of range at line 1 column 5"},
      {"\"\\u00zz\"", "invalid escape at line 1 column 6"},
      {"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
      {"\"\\u12\"  ", "invalid escape at line 1 column 6"},
      {"\"\\u1", "EOF while parsing a string at line 1 column 4"},
      {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
      {"\"\\ud800\\n\"", "unexpected end of hex escape at line 1 column 9"},
      {"\"\\ud800", "EOF while parsing a string at line 1 column 7"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[\n  1,\n  ]", "trailing comma at line 3 column 3"},
      {"nulL", "expected ident at line 1 column 4"},
      {"{\"a\":1}\n\n x", "trailing characters at line 3 column 2"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
  };
  // Streaming the text labels which case failed, since all cases share one EXPECT.
  for (const Case& c : cases) EXPECT_EQ(parse_outcome(c.text), c.expected) << c.text;
}

// A \u escape with fewer than four bytes left in the whole input ends the string early, at the
// end of the input, whatever those bytes are. Otherwise a bad escape stops reading at the first
// character that is not a hexadecimal digit. Both hold in a key, in a value that is read, in a
// value that is skipped and in the second half of a surrogate pair alike.
TEST(JsonReader, BadHexEscapeStopsAtTheFirstNonHexCharacterOrTheEnd) {
  struct Case {
    std::string document;
    std::string expected;
  };
  const Case cases[] = {
      {R"({"host":"\uG000"})", "invalid escape at line 1 column 12"},
      {R"({"host":"\u0G00"})", "invalid escape at line 1 column 13"},
      {R"({"host":"\u00G0"})", "invalid escape at line 1 column 14"},
      {R"({"host":"\u000G"})", "invalid escape at line 1 column 15"},
      {R"({"host":"\ud800\u12"})", "invalid escape at line 1 column 20"},
      {R"({"x":"\u12"})", "invalid escape at line 1 column 11"},
      {R"({"x":["a","\u1}"]})", "invalid escape at line 1 column 15"},
      {R"({"\uq":1})", "invalid escape at line 1 column 5"},
      {R"({"ho\u00"})", "invalid escape at line 1 column 9"},
      {"{\"x\":\"\\u12", "EOF while parsing a string at line 1 column 10"},
      {R"({"a":"\uA"})", "EOF while parsing a string at line 1 column 11"},
      {R"({"a":"\uD800\uD"})", "EOF while parsing a string at line 1 column 17"},
      {R"({"a":"\uAB"})", "invalid escape at line 1 column 11"},
      {"{\"a\":\"\\uAB", "EOF while parsing a string at line 1 column 10"},
      {R"({"host":"\u1"})", "EOF while parsing a string at line 1 column 14"},
      {R"({"host":"\uD800\u"})", "EOF while parsing a string at line 1 column 19"},
      {R"({"host":"\uD800\u1"})", "EOF while parsing a string at line 1 column 20"},
      {R"({"\uZ"})", "EOF while parsing a string at line 1 column 7"},
      {"{\"x\":\n\"\\uZ\"}", "EOF while parsing a string at line 2 column 6"},
      {"{\"x\":\"\\uZ\"} \n", "invalid escape at line 1 column 9"},
  };
  for (const Case& c : cases) {
    // Each document goes through a typed record reader rather than parse_value, so both fields it
    // reads and keys it skips are exercised.
    Result<ServerConfig> config = deserialize_server_config(c.document);
    ASSERT_FALSE(config.ok()) << c.document;
    EXPECT_EQ(config.error().message(), c.expected) << c.document;
  }
}

TEST(JsonReader, NumbersKeepTheirForm) {
  // Covers each number form: unsigned without a sign, signed when negative and within int64, and
  // float when there is a fraction or exponent or when an integer overflows its range. 0.1e-400
  // underflows to 0.0 instead of failing, unlike 1e400 in the syntax table.
  Result<Value> v = parse_value("[5, -1, -0, 2.5, 1e2, 18446744073709551615, 18446744073709551616,"
                                " -9223372036854775808, -9223372036854775809, 0.1e-400]");
  ASSERT_TRUE(v.ok()) << v.error().message();
  const Value::Array& a = v->as_array();
  EXPECT_EQ(a[0].as_number(), Number::from_unsigned(5));
  EXPECT_EQ(a[1].as_number(), Number::from_signed(-1));
  // "-0" is kept as a float so its sign bit survives; an integer zero could not carry it.
  EXPECT_TRUE(a[2].as_number().is_float());
  EXPECT_TRUE(std::signbit(a[2].as_number().as_float()));
  EXPECT_EQ(a[3].as_number(), Number::from_float(2.5));
  EXPECT_EQ(a[4].as_number(), Number::from_float(100.0));
  EXPECT_EQ(a[5].as_number(), Number::from_unsigned(18446744073709551615ull));
  // 2^64 is one past the largest u64, so it falls back to a float; likewise one below INT64_MIN.
  EXPECT_EQ(a[6].as_number(), Number::from_float(18446744073709551616.0));
  EXPECT_EQ(a[7].as_number(), Number::from_signed(INT64_MIN));
  EXPECT_EQ(a[8].as_number(), Number::from_float(-9223372036854775809.0));
  EXPECT_EQ(a[9].as_number(), Number::from_float(0.0));
}

TEST(JsonReader, StringsAreUnescaped) {
  Result<Value> v = parse_value(R"("a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00")");
  ASSERT_TRUE(v.ok()) << v.error().message();
  EXPECT_EQ(v->as_string(), "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
}

TEST(JsonReader, ObjectsKeepTheLastOfRepeatedKeysInKeyOrder) {
  Result<Value> v = parse_value(R"({"b":1,"a":2,"b":3})");
  ASSERT_TRUE(v.ok());
  // write emits keys in sorted order, and the repeated "b" keeps its last value 3.
  EXPECT_EQ(write(*v), R"({"a":2,"b":3})");
}

// Builds `levels` opening brackets, the inner text, then as many closing brackets.
std::string nested(int levels, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(levels), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(levels), ']');
}

// The limit counts opening brackets: the 128th one, at column 128, is where reading stops.
TEST(JsonReader, NestingStopsAfter127Levels) {
  EXPECT_EQ(parse_outcome(nested(127)), "OK");
  EXPECT_EQ(parse_outcome(nested(128)), "recursion limit exceeded at line 1 column 128");
  // Inside a record, whose object is the first level, also in a skipped value.
  EXPECT_TRUE(deserialize_server_config("{\"x\":" + nested(126) + "}").ok());
  Result<ServerConfig> deep = deserialize_server_config("{\"x\":" + nested(127) + "}");
  ASSERT_FALSE(deep.ok());
  // With {"x": taking 5 columns, the 127th bracket (the 128th level) sits at column 5 + 127 = 132.
  EXPECT_EQ(deep.error().message(), "recursion limit exceeded at line 1 column 132");
}

TEST(JsonReader, SkippedValuesAreSyntaxChecked) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // A skipped value can report differently from parse_value: "[1,]" here gives "expected value"
  // rather than "trailing comma". The last case shows that an out-of-range number and a lone low
  // surrogate are accepted when skipped.
  const Case cases[] = {
      {R"({"x":[1,]})", "expected value at line 1 column 9"},
      {R"({"x":{"a":1,}})", "key must be a string at line 1 column 13"},
      {R"({"x":{"a" 1}})", "expected `:` at line 1 column 11"},
      {R"({"x":-})", "invalid number at line 1 column 7"},
      {R"({"x":1.})", "invalid number at line 1 column 8"},
      {R"({"x":"\x"})", "invalid escape at line 1 column 8"},
      {R"({"x":[1 2]})", "expected `,` or `]` at line 1 column 9"},
      {"{\"x\":{\"a\":1,", "EOF while parsing an object at line 1 column 12"},
      {R"({"x":-1e400,"y":"\uDC00"})", "OK"},
  };
  for (const Case& c : cases) {
    Result<ServerConfig> r = deserialize_server_config(c.text);
    EXPECT_EQ(r.ok() ? "OK" : r.error().message(), c.expected) << c.text;
  }
}

TEST(JsonReader, TypeAndValueErrorsNameWhatWasFound) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Floats are shown with a fraction even when integral (1e1 as `10.0`, -0 as `-0.0`), and strings
  // are shown with their escapes. Scalars are placed at their last character; the map case is
  // placed at column 11, before its brace.
  const Case cases[] = {
      {R"({"tcpPort":2.5})", "invalid type: floating point `2.5`, expected u16 at line 1 column 14"},
      {R"({"tcpPort":11.0})", "invalid type: floating point `11.0`, expected u16 at line 1 column 15"},
      {R"({"tcpPort":1e1})", "invalid type: floating point `10.0`, expected u16 at line 1 column 14"},
      {R"({"tcpPort":-1})", "invalid value: integer `-1`, expected u16 at line 1 column 13"},
      {R"({"tcpPort":-0})", "invalid type: floating point `-0.0`, expected u16 at line 1 column 13"},
      {R"({"tcpPort":true})", "invalid type: boolean `true`, expected u16 at line 1 column 15"},
      {R"({"tcpPort":{}})", "invalid type: map, expected u16 at line 1 column 11"},
      {R"({"tcpPort":"a\"b\\c\n"})",
       R"(invalid type: string "a\"b\\c\n", expected u16 at line 1 column 22)"},
      {R"({"name":false})", "invalid type: boolean `false`, expected a string at line 1 column 13"},
      {R"({"name":"x","name" :1})", "duplicate field `name` at line 1 column 19"},
      {R"({"x":1} )", "OK"},
  };
  for (const Case& c : cases) {
    Result<ServerConfig> r = deserialize_server_config(c.text);
    EXPECT_EQ(r.ok() ? "OK" : r.error().message(), c.expected) << c.text;
  }
}

// An invalid byte fails in a field that is read and in a key, but is accepted inside a skipped
// value.
TEST(JsonReader, BytesMustBeUtf8WhereTheirTextIsUsed) {
  // A used field, a key and a skipped value.
  EXPECT_EQ(deserialize_client_manifest_patch("{\"statusUrl\":\"a\xff\"}").error().message(),
            "invalid unicode code point at line 1 column 17");
  EXPECT_EQ(deserialize_client_manifest_patch("{\"k\xff\":1}").error().message(),
            "invalid unicode code point at line 1 column 5");
  EXPECT_TRUE(deserialize_client_manifest_patch("{\"other\":\"a\xff\"}").ok());
}

TEST(JsonReader, FromValueGivesTheSameTextsWithoutPlace) {
  Result<Value> v = parse_value(R"({"name":1,"tcpPort":70000})");
  ASSERT_TRUE(v.ok());
  // Only the name error is reported here, although 70000 would not fit a u16 either.
  Result<ServerConfig> r = from_value<ServerConfig>(*v);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().message(), "invalid type: integer `1`, expected a string");
  EXPECT_EQ(from_value<ServerConfig>(Value("x")).error().message(),
            "invalid type: string \"x\", expected struct ServerConfig");
  // A seven-element array given for a struct is rejected by its length.
  EXPECT_EQ(from_value<ServerConfigPatch>(Value(Value::Array(7, Value()))).error().message(),
            "invalid length 7, expected fewer elements in array");
  EXPECT_EQ(from_value<std::uint8_t>(Value(-3)).error().message(),
            "invalid value: integer `-3`, expected u8");
}

// command_argument prefixes the inner error with the key and the command.
TEST(JsonReader, CommandArgumentsNameKeyAndCommand) {
  Value args(Value::Object{{"username", Value(5)}});
  EXPECT_EQ(command_argument<std::string>(args, "launch_game", "username").error().message(),
            "invalid args `username` for command `launch_game`: invalid type: integer `5`, "
            "expected a string");
  EXPECT_EQ(command_argument<std::string>(args, "launch_game", "password").error().message(),
            "invalid args `password` for command `launch_game`: command launch_game missing "
            "required key password");
  // A null argument Value gives the same missing-key text as an object without that key.
  EXPECT_EQ(command_argument<std::string>(Value(), "launch_game", "password").error().message(),
            "invalid args `password` for command `launch_game`: command launch_game missing "
            "required key password");
}

}  // namespace
}  // namespace quorvin::json
