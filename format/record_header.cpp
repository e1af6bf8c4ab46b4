/*
 * Writes the record header "#YYYY-MM-DD hh:mm:ss.mmm#[id]  " in UTF-16 and parses the same shape
 * back from the ASCII start of a UTF-8 line. The header is built from a time part, itself a second
 * part plus a millisecond part, and a thread part. RecordTimeText reuses the second part across
 * calls that fall within one second.
 */
#include "format/record_header.h"

#include <cwchar>
#include <string_view>

#include "format/date_shape.h"

size_t FormatRecordHeader(wchar_t* out, const DateTime& t, unsigned long threadId) {
  size_t n = FormatRecordTime(out, t);
  n += FormatRecordThread(out + n, threadId);
  // The returned length excludes this terminator.
  out[n] = L'\0';
  return n;
}

namespace {

// The time part up to the second: "#YYYY-MM-DD hh:mm:ss.".
size_t PutRecordSecond(wchar_t* out, const DateTime& t) {
  size_t n = 0;
  out[n++] = L'#';
  n += PutDateTime(out + n, t, L'-', L' ', L':');
  out[n++] = L'.';
  return n;
}

// The milliseconds and the closing "#" after the text of PutRecordSecond.
size_t PutRecordMillisecond(wchar_t* out, const DateTime& t) {
  size_t n = PutNumber(out, t.millisecond, 3);
  out[n++] = L'#';
  return n;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

size_t FormatRecordTime(wchar_t* out, const DateTime& t) {
  size_t n = PutRecordSecond(out, t);
  return n + PutRecordMillisecond(out + n, t);
}

size_t RecordTimeText::Format(wchar_t* out, const DateTime& t) {
  // kept_ stops a first reading from matching the zero-initialised second_. Milliseconds are left
  // out of the match, so readings within one second share the cached text.
  bool sameSecond = kept_ && t.year == second_.year && t.month == second_.month &&
                    t.day == second_.day && t.hour == second_.hour && t.minute == second_.minute &&
                    t.second == second_.second;
  if (!sameSecond) {
    units_ = PutRecordSecond(text_, t);
    second_ = t;
    kept_ = true;
  }
  wmemcpy(out, text_, units_);
  return units_ + PutRecordMillisecond(out + units_, t);
}

size_t FormatRecordThread(wchar_t* out, unsigned long threadId) {
  size_t n = 0;
  out[n++] = L'[';
  // "[%d]": the id as a signed 32-bit decimal.
  n += PutNumber(out + n, static_cast<int>(static_cast<unsigned int>(threadId)), 1);
  out[n++] = L']';
  out[n++] = L' ';
  out[n++] = L' ';
  return n;
}

bool ParseRecordHeader(const char* line, size_t size, int64_t* thread) {
  // "#" + the time + "#[" is 26 characters; "<digits>]  " follows.
  constexpr size_t kTimeEnd = 1 + sizeof kRecordTimeShape - 1;
  constexpr size_t kThreadStart = kTimeEnd + 2;
  // 30 is the 26 units up to and including "#[", plus at least one digit and "]  ".
  if (size < 30) return false;
  std::string_view text(line, size);
  if (text[0] != '#' || !StartsWithShape(text.substr(1), kRecordTimeShape) ||
      text.compare(kTimeEnd, 2, "#[") != 0)
    return false;
  size_t i = kThreadStart;
  bool negative = line[i] == '-';
  if (negative) ++i;
  size_t digitsStart = i;
  int64_t value = 0;
  // At most 11 digits are read, so the value fits in int64_t. A longer run stops on a digit and
  // then fails the "]" check.
  while (i < size && IsDigit(line[i]) && i - digitsStart < 11)
    value = value * 10 + (line[i++] - '0');
  // This rejects a lone "-" or no digits at all, and a line that ends before the "]" and its two
  // spaces.
  if (i == digitsStart || i + 3 > size) return false;
  if (line[i] != ']' || line[i + 1] != ' ' || line[i + 2] != ' ') return false;
  if (thread != nullptr) *thread = negative ? -value : value;
  return true;
}
