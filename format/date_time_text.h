// The one writer of dates and times as text: record headers, archive and dump
// names, the clean-up's dates and the support tool's minutes.
//
// Each field is written in decimal with at least its width in digits, zero
// padded (year 4, milliseconds 3, the others 2); a negative field (never from
// a clock) keeps its sign in front, counted in the width as printf does.
// The writers return the characters written and add no terminator. Portable,
// for 8-bit and wide text alike.
#pragma once

#include <cstddef>

// A local time as the clock gives it. The year is wide enough for any day a
// 64-bit count of minutes can name.
struct DateTime {
  long long year;
  int month, day, hour, minute, second, millisecond;
};

// Room for any PutDateTime of DateTime's fields, terminator included.
constexpr size_t kDateTimeUnits = 96;

template <class Char>
size_t PutNumber(Char* out, long long value, int width) {
  size_t n = 0;
  unsigned long long magnitude = static_cast<unsigned long long>(value);
  if (value < 0) {
    out[n++] = Char('-');
    magnitude = 0 - magnitude;
    --width;
  }
  Char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<Char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (count < width) digits[count++] = Char('0');
  for (int i = count - 1; i >= 0; --i) out[n++] = digits[i];
  return n;
}

// "YYYY<separator>MM<separator>DD"
template <class Char>
size_t PutDate(Char* out, const DateTime& t, Char separator) {
  size_t n = PutNumber(out, t.year, 4);
  out[n++] = separator;
  n += PutNumber(out + n, t.month, 2);
  out[n++] = separator;
  n += PutNumber(out + n, t.day, 2);
  return n;
}

// "hh<separator>mm"
template <class Char>
size_t PutHourMinute(Char* out, const DateTime& t, Char separator) {
  size_t n = PutNumber(out, t.hour, 2);
  out[n++] = separator;
  n += PutNumber(out + n, t.minute, 2);
  return n;
}

// "YYYY<date>MM<date>DD<middle>hh<time>mm<time>ss"
template <class Char>
size_t PutDateTime(Char* out, const DateTime& t, Char dateSeparator, Char middle,
                   Char timeSeparator) {
  size_t n = PutDate(out, t, dateSeparator);
  out[n++] = middle;
  n += PutHourMinute(out + n, t, timeSeparator);
  out[n++] = timeSeparator;
  n += PutNumber(out + n, t.second, 2);
  return n;
}
