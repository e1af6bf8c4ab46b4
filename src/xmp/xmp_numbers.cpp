#include "xmp/xmp_numbers.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace xmp {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view TrimFieldSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

// The whole text is an optional sign and base-10 digits that fit 64 bits.
bool ParseWholeInteger(std::string_view text, int64_t* value) {
  // from_chars takes "-" but not "+"; "+-1" must not slip through as -1.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (text.empty() || !IsDigit(text.front())) return false;
  }
  const char* end = text.data() + text.size();
  std::from_chars_result result = std::from_chars(text.data(), end, *value, 10);
  return result.ec == std::errc() && result.ptr == end;
}

}  // namespace

std::string FormatInteger(int64_t value) { return std::to_string(value); }

std::string FormatFloat(float value) {
  // std::to_string would print the locale's decimal point.
  char text[64];  // the largest float takes 39 digits, a sign, a point and six decimals
  std::to_chars_result result = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                              std::chars_format::fixed, 6);
  return std::string(text, result.ptr);
}

IntegerField ParseIntegerField(std::string_view text) {
  IntegerField field;
  text = TrimFieldSpace(text);
  if (!text.empty()) field.ok = ParseWholeInteger(text, &field.value);
  if (!field.ok) field.value = 0;
  return field;
}

FloatField ParseFloatField(std::string_view text) {
  FloatField field;
  text = TrimFieldSpace(text);
  std::string_view number = text;
  if (!number.empty() && (number.front() == '+' || number.front() == '-')) number.remove_prefix(1);
  // A decimal number starts with a digit or the point: this turns away "inf",
  // "nan" and the sign games that from_chars would otherwise judge.
  if (number.empty() || !(IsDigit(number.front()) || number.front() == '.')) return field;
  if (text.front() == '-') number = text;  // from_chars reads the minus itself
  const char* end = number.data() + number.size();
  double value = 0.0;
  std::from_chars_result result =
      std::from_chars(number.data(), end, value, std::chars_format::general);
  if (result.ec == std::errc() && result.ptr == end) {
    field.ok = true;
    field.value = value;
  }
  return field;
}

RatioField ParseRatioField(std::string_view text) {
  RatioField field;
  size_t slash = text.find('/');
  if (slash == std::string_view::npos) return field;
  std::string_view parts[2] = {text.substr(0, slash), text.substr(slash + 1)};
  int64_t values[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    std::string_view part = parts[i];
    // Leading white space is passed over as strtol would; trailing is not.
    size_t first = part.find_first_not_of(" \t\n\v\f\r");
    if (first == std::string_view::npos) return field;
    if (!ParseWholeInteger(part.substr(first), &values[i])) return field;
    if (values[i] < std::numeric_limits<int32_t>::min() ||
        values[i] > std::numeric_limits<int32_t>::max())
      return field;
  }
  field.ok = true;
  field.numerator = static_cast<int32_t>(values[0]);
  field.denominator = static_cast<int32_t>(values[1]);
  return field;
}

}  // namespace xmp
