// Numbers in packet text. Writing and reading both ignore the C locale: a host
// that switches LC_NUMERIC to a comma locale still gets "0.250000" and has it
// read back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xmp {

// Decimal, "-" for negatives, no grouping.
std::string FormatInteger(int64_t value);
// Widened to double, fixed notation with six decimals ("0.250000").
std::string FormatFloat(float value);

struct IntegerField {
  bool ok = false;
  int64_t value = 0;
};
struct FloatField {
  bool ok = false;
  double value = 0.0;
};
struct RatioField {
  bool ok = false;
  int32_t numerator = 0;
  int32_t denominator = 0;
};

// Trims spaces, tabs, line feeds and carriage returns at both ends; the rest
// must be a whole signed base-10 64-bit integer without overflow.
IntegerField ParseIntegerField(std::string_view text);
// Same trimming; the rest must be a whole decimal floating-point number ("."
// point, exponent allowed; no hexadecimal, infinity or NaN) within double range.
FloatField ParseFloatField(std::string_view text);
// Splits at the first "/"; each part, untrimmed, must be a whole signed
// base-10 32-bit integer, leading white space allowed, trailing not.
RatioField ParseRatioField(std::string_view text);

}  // namespace xmp
