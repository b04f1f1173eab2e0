/*
 * Tests the JSON writer. quote escapes only what JSON requires, and write produces compact or
 * pretty text with keys in sorted order. Numbers keep their integer or float form, format_float
 * picks the shortest text that reads back to the same double, and serialize_launcher_error writes
 * an error's display text as a JSON string.
 */
#include "json/writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/launcher_error.h"
#include "json/error.h"
#include "json/reader.h"

namespace quorvin::json {
namespace {

TEST(JsonWriter, EscapesOnlyQuotesBackslashesAndControls) {
  EXPECT_EQ(quote(std::string("a\"b\\c/\b\t\n\f\r\x01\x1f\x7f \xC3\xA9\0", 18)),
            "\"a\\\"b\\\\c/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f \xC3\xA9\\u0000\"");
}

TEST(JsonWriter, CompactAndIndentedForms) {
  Result<Value> v = parse_value(R"({"c":[1,{"d":null}],"a":[],"b":{},"e":"x"})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(write(*v), R"({"a":[],"b":{},"c":[1,{"d":null}],"e":"x"})");
  // Pretty output indents two spaces per level and puts ": " after keys, while empty containers
  // stay on one line.
  EXPECT_EQ(write(*v, Style::Pretty),
            "{\n"
            "  \"a\": [],\n"
            "  \"b\": {},\n"
            "  \"c\": [\n"
            "    1,\n"
            "    {\n"
            "      \"d\": null\n"
            "    }\n"
            "  ],\n"
            "  \"e\": \"x\"\n"
            "}");
  EXPECT_EQ(write(Value(Value::Array{}), Style::Pretty), "[]");
  EXPECT_EQ(write(Value(Value::Object{}), Style::Pretty), "{}");
}

TEST(JsonWriter, NumbersKeepTheirForm) {
  Value v(Value::Array{Value(5), Value(-7), Value(2.5), Value(11.0), Value(-0.0),
                       Value(std::numeric_limits<double>::infinity())});
  // 11.0 keeps ".0" so it reads back as a float, and infinity, which JSON cannot hold, is written
  // as null.
  EXPECT_EQ(write(v), "[5,-7,2.5,11.0,-0.0,null]");
}

TEST(JsonWriter, FloatsUseTheShortestRoundTripText) {
  struct Case {
    double value;
    const char* text;
  };
  // Plain notation is used from 1e-5 up to 1e15, with exponents outside that range: 1e15 prints in
  // full with ".0", while 1e16 and 1e-6 switch to exponent form.
  const Case cases[] = {
      {2.5, "2.5"},         {11.0, "11.0"},      {0.1, "0.1"},
      {1e15, "1000000000000000.0"},               {1e16, "1e16"},
      {1.5e16, "1.5e16"},   {1e300, "1e300"},    {0.001, "0.001"},
      {0.0001, "0.0001"},   {1e-5, "0.00001"}, {1e-6, "1e-6"},     {1.5e-7, "1.5e-7"},
      {123.456, "123.456"}, {-2.5, "-2.5"},      {18446744073709551616.0, "1.8446744073709552e19"},
      {5e-324, "5e-324"},   {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_float(c.value), c.text) << c.text;
}

TEST(JsonWriter, LauncherErrorIsItsDisplayTextAsAString) {
  EXPECT_EQ(serialize_launcher_error(LauncherError::user("Enter a username first.")),
            "\"Enter a username first.\"");
  EXPECT_EQ(serialize_launcher_error(LauncherError::io("bad \"C:\\x\"\n")),
            "\"bad \\\"C:\\\\x\\\"\\n\"");
}

}  // namespace
}  // namespace quorvin::json
