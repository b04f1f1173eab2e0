// Floating-point numbers are read with one correct rounding, so what the writer prints reads
// back as the same number.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/error.h"
#include "json/reader.h"
#include "json/writer.h"
#include "settings/launcher_settings.h"

namespace quorvin::json {
namespace {

std::uint64_t bits(double value) { return std::bit_cast<std::uint64_t>(value); }

// The double a number text reads as, or the reader's error text.
struct Read {
  bool ok = false;
  double value = 0;
  std::string error;
};

Read read_number(const std::string& text) {
  Result<Value> v = parse_value(text);
  if (!v.ok()) return {false, 0, v.error().message()};
  if (!v->as_number().is_float()) return {false, 0, "not a floating-point number"};
  return {true, v->as_number().as_float(), {}};
}

// Each case pairs a number's text with the same text as a C++ literal, which the compiler
// rounds correctly on its own: the expected double comes from outside the reader.
#define NUMBER(literal) \
  { #literal, literal }

TEST(FloatReading, HardCasesRoundOnceToTheNearestDouble) {
  struct Case {
    const char* text;
    double value;
  };
  const Case cases[] = {
      // The issue's examples: 2^53 + 1 is halfway and goes to the even neighbour; the writer's
      // text of a 17-digit value reads back as that value.
      NUMBER(9007199254740993.0),
      NUMBER(1.8467743440709554e19),
      // Halfway cases, to even both ways, and just past halfway.
      NUMBER(9007199254740995.0),
      NUMBER(9007199254740993.0000000000000000000000001),
      NUMBER(1.00000000000000011102230246251565404236316680908203125),
      NUMBER(1.00000000000000011102230246251565404236316680908203126),
      NUMBER(1.00000000000000033306690738754696212708950042724609375),
      NUMBER(4503599627370496.5),
      NUMBER(4503599627370497.5),
      // 17 significant digits and longer.
      NUMBER(0.12345678901234567),
      NUMBER(1.0000000000000002),
      NUMBER(2.2250738585072011e-308),
      NUMBER(2.2250738585072012e-308),
      NUMBER(1.7976931348623157e308),
      NUMBER(1.7976931348623158e308),
      NUMBER(0.1000000000000000055511151231257827021181583404541015625),
      NUMBER(123456789012345678901234567890.0),
      NUMBER(3.0540412816163265e-151),
      NUMBER(7.038531e-26),
      NUMBER(1e23),
      NUMBER(8.41e21),
      NUMBER(5.0e-324),
      NUMBER(9007199254740992e-16),
      // Subnormals, and the two sides of half the smallest one.
      NUMBER(4.9406564584124654e-324),
      NUMBER(2.4703282292062328e-324),
      NUMBER(1e-320),
      NUMBER(2.2250738585072009e-308),
      NUMBER(6.9533558078350043e-310),
      // Exponents at the edges, and ones that take the value past the range of a double.
      NUMBER(1e308),
      NUMBER(1e-307),
      NUMBER(0.000001e314),
      NUMBER(100000000000000000000e288),
      NUMBER(0.0e400),
      NUMBER(-0.0),
      NUMBER(-2.5e-7),
      // Integers beyond the 64-bit range are read as floating point.
      {"18446744073709551616", 18446744073709551616.0},
      {"-9223372036854775809", -9223372036854775809.0},
      {"36893488147419103233", 36893488147419103233.0},
  };
  for (const Case& c : cases) {
    Read got = read_number(c.text);
    ASSERT_TRUE(got.ok) << c.text << ": " << got.error;
    EXPECT_EQ(bits(got.value), bits(c.value))
        << c.text << " read as " << format_float(got.value) << ", not " << format_float(c.value);
  }
}

TEST(FloatReading, ExponentsBeyondTheRangeFailOrGiveZero) {
  struct Case {
    std::string text;
    std::string outcome;  // "0" or "-0": reads as that zero
  };
  const Case cases[] = {
      {"1e309", "number out of range at line 1 column 5"},
      {"-1.8e308", "number out of range at line 1 column 8"},
      {"1797693134862315807937289714053034150799341327710e260",
       "number out of range at line 1 column 53"},
      {"0.001e312", "number out of range at line 1 column 9"},
      {"1e99999999999", "number out of range at line 1 column 12"},
      {"2.4703282292062327e-324", "0"},
      {"1e-324", "0"},
      {"-1e-400", "-0"},
      {"1e-99999999999", "0"},
      {"-1e-99999999999", "-0"},
      {"0e99999999999", "0"},
      {"0.000e99999999999", "0"},
      {"1e-2147483648", "0"},
  };
  for (const Case& c : cases) {
    Read got = read_number(c.text);
    if (c.outcome == "0" || c.outcome == "-0") {
      ASSERT_TRUE(got.ok) << c.text << ": " << got.error;
      EXPECT_EQ(got.value, 0.0) << c.text;
      EXPECT_EQ(std::signbit(got.value), c.outcome == "-0") << c.text;
    } else {
      EXPECT_EQ(got.error, c.outcome) << c.text;
    }
  }
}

TEST(FloatReading, FoundPartShowsTheNearestDouble) {
  Result<LauncherSettings> settings =
      deserialize_launcher_settings(R"({"music_volume": 9007199254740993.0})");
  ASSERT_FALSE(settings.ok());
  EXPECT_EQ(settings.error().message(),
            "invalid type: floating point `9007199254740992.0`, expected u8 at line 1 column 35");
}

// What the writer prints reads back as the same double, bit for bit: random bit patterns over
// the whole range (subnormals included), and the neighbours of powers of two and ten.
TEST(FloatReading, WriterTextReadsBackAsTheSameNumber) {
  std::vector<double> values;
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 200000; ++i) {
    double d = std::bit_cast<double>(random());
    if (std::isfinite(d)) values.push_back(d);
  }
  for (int e = -1074; e <= 1023; ++e) {
    double p = std::ldexp(1.0, e);
    values.push_back(p);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, std::numeric_limits<double>::infinity()));
  }
  for (int e = -323; e <= 308; ++e) {
    double p = std::pow(10.0, e);
    values.push_back(std::nextafter(p, 0.0));
    values.push_back(std::nextafter(p, std::numeric_limits<double>::infinity()));
  }
  values.push_back(std::numeric_limits<double>::max());
  values.push_back(std::numeric_limits<double>::denorm_min());

  int mismatches = 0;
  for (double d : values) {
    if (std::isinf(d)) continue;
    std::string text = write(Value(d));
    Read got = read_number(text);
    if (!got.ok || bits(got.value) != bits(d)) {
      if (++mismatches <= 10) {
        ADD_FAILURE() << text << " reads back as " << (got.ok ? format_float(got.value) : got.error);
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << values.size() << " values";
}

}  // namespace
}  // namespace quorvin::json
