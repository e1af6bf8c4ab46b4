// The shapes of the dates and times the library writes into names and record
// headers, and the one matcher the readers and the clean-up check them with.
// A shape is ASCII: 'd' stands for one ASCII digit, any other character for
// itself. Checking the shape is all a reader needs: the fields' ranges are
// the clock's business, and a name with a month 13 is still the library's.
#pragma once

#include <string_view>

// A calendar date: "YYYY_MM_DD" (clean-up by date, the start of archive and
// dump names).
constexpr char kDateShape[] = "dddd_dd_dd";
// An archive's or dump's time stamp: "YYYY_MM_DD_hh_mm_ss".
constexpr char kStampShape[] = "dddd_dd_dd_dd_dd_dd";
// A record's time: "YYYY-MM-DD hh:mm:ss.mmm".
constexpr char kRecordTimeShape[] = "dddd-dd-dd dd:dd:dd.ddd";

// True when `text` begins with `shape`. Nothing after the shape's length is
// examined.
bool StartsWithShape(std::string_view text, std::string_view shape);
bool StartsWithShape(std::wstring_view text, std::string_view shape);
