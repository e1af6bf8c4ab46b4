/*
 * Tests the number text used in packets. FormatFloat writes fixed-point with six decimals and no
 * exponent, and FormatInteger writes the full int64 range. Each Parse*Field returns an ok flag
 * with its value fields, and the cases show those values are 0 whenever ok is false. Integers and
 * floats accept white space around the whole text. Ratios accept white space only before each
 * part, never before the slash or at the end.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <string>

#include "xmp/xmp_numbers.h"

namespace {

using xmp::ParseFloatField;
using xmp::ParseIntegerField;
using xmp::ParseRatioField;

TEST(XmpNumbers, FloatsPrintFixedWithSixDecimals) {
  EXPECT_EQ(xmp::FormatFloat(0.25f), "0.250000");
  // A magnitude below half a millionth rounds to zero but keeps its sign, giving "-0.000000".
  EXPECT_EQ(xmp::FormatFloat(-0.0000004f), "-0.000000");
  // FLT_MAX is printed in full as 39 integer digits plus six decimals, never in exponent form.
  EXPECT_EQ(xmp::FormatFloat(FLT_MAX), "340282346638528859811704183484516925440.000000");
  // INT64_MIN's magnitude does not fit in int64_t, yet it is still printed correctly.
  EXPECT_EQ(xmp::FormatInteger(INT64_MIN), "-9223372036854775808");
}

// Only decimal digits with at most one leading sign are accepted. Out-of-range text is refused
// rather than clamped: 9223372036854775808 is one past INT64_MAX.
TEST(XmpNumbers, IntegerFields) {
  struct {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"300", true, 300},
      {" \t\n300\r\n ", true, 300},
      {"+42", true, 42},
      {"-42", true, -42},
      {"007", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"-9223372036854775809", false, 0},
      {"12abc", false, 0},
      {"0x10", false, 0},
      {"1 2", false, 0},
      {"1.0", false, 0},
      {"+-1", false, 0},
      {"--1", false, 0},
      {"-", false, 0},
      {"+", false, 0},
      {"", false, 0},
      {" \r\n\t", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    xmp::IntegerField field = ParseIntegerField(c.text);
    EXPECT_EQ(field.ok, c.ok);
    // On failure the value is 0, not a partial parse such as 12 from "12abc".
    EXPECT_EQ(field.value, c.value);
  }
}

// Decimal and exponent forms are accepted, including a bare leading or trailing point. Text that
// overflows double (1e400), infinities, NaN, hex floats and a decimal comma are all refused.
TEST(XmpNumbers, FloatFields) {
  struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"0.25", true, 0.25},
      {"\n 1e3\t", true, 1000.0},
      {"-0.5", true, -0.5},
      {"+.5", true, 0.5},
      {"5.", true, 5.0},
      {"2E-2", true, 0.02},
      {"7", true, 7.0},
      {"1e400", false, 0},
      {"-1e400", false, 0},
      {"inf", false, 0},
      {"-infinity", false, 0},
      {"nan", false, 0},
      {"0x1p3", false, 0},
      {"1,5", false, 0},
      {"1e", false, 0},
      {".", false, 0},
      {"+-1", false, 0},
      {"", false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    xmp::FloatField field = ParseFloatField(c.text);
    EXPECT_EQ(field.ok, c.ok);
    EXPECT_EQ(field.value, c.value);
  }
}

// Each part must fit int32_t, and a zero denominator is accepted. "2147483648/1" fails because the
// numerator is one past INT32_MAX, and "1/-2147483649" fails because the denominator is one below
// INT32_MIN.
TEST(XmpNumbers, RatioFields) {
  struct {
    const char* text;
    bool ok;
    int32_t numerator;
    int32_t denominator;
  } cases[] = {
      {"1/30000", true, 1, 30000},
      {"1/0", true, 1, 0},
      {"-1/+30", true, -1, 30},
      {" 1/\t30", true, 1, 30},  // leading white space of a part is accepted
      {"2147483647/-2147483648", true, INT32_MAX, INT32_MIN},
      {"30000", false, 0, 0},
      {"/30", false, 0, 0},
      {"1/", false, 0, 0},
      {"1 /30", false, 0, 0},
      {"1/30 ", false, 0, 0},
      {"1/30/2", false, 0, 0},
      {"1/ ", false, 0, 0},
      {"2147483648/1", false, 0, 0},
      {"1/-2147483649", false, 0, 0},
      {"1.5/2", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    xmp::RatioField field = ParseRatioField(c.text);
    EXPECT_EQ(field.ok, c.ok);
    EXPECT_EQ(field.numerator, c.numerator);
    // Any failure leaves both parts 0, even when one part alone would have parsed.
    EXPECT_EQ(field.denominator, c.denominator);
  }
}

}  // namespace
