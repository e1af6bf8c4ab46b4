#include "format/record_header.h"

#include <gtest/gtest.h>

#include <string>

#include "ascii.h"

namespace {

// The header the engine writes, read back by the readers: the same thread id
// as "%d" wrote it (the id as a signed 32-bit number).
TEST(RecordHeader, ReadBackAsWritten) {
  struct Case {
    DateTime time;
    unsigned long thread;
    const char* header;
    int64_t parsed;
  };
  const Case cases[] = {
      {{2024, 3, 5, 14, 7, 9, 42}, 1234, "#2024-03-05 14:07:09.042#[1234]  ", 1234},
      {{1601, 1, 1, 0, 0, 0, 0}, 0, "#1601-01-01 00:00:00.000#[0]  ", 0},
      {{9999, 12, 31, 23, 59, 59, 999},
       2147483647ul,
       "#9999-12-31 23:59:59.999#[2147483647]  ",
       2147483647},
      {{2024, 3, 5, 14, 7, 9, 42},
       2147483648ul,
       "#2024-03-05 14:07:09.042#[-2147483648]  ",
       -2147483648ll},
      {{2024, 3, 5, 14, 7, 9, 42}, 4294967295ul, "#2024-03-05 14:07:09.042#[-1]  ", -1},
  };
  for (const Case& c : cases) {
    wchar_t header[kRecordHeaderUnits];
    size_t units = FormatRecordHeader(header, c.time, c.thread);
    std::string text = Ascii(std::wstring(header, units));
    EXPECT_EQ(text, c.header);
    // The reader sees the header with the message after it, or alone.
    for (std::string line : {text, text + "message"}) {
      int64_t thread = 12345;
      EXPECT_TRUE(ParseRecordHeader(line.data(), line.size(), &thread)) << line;
      EXPECT_EQ(thread, c.parsed) << line;
    }
    // The header cut anywhere is no header.
    for (size_t size = 0; size < text.size(); ++size)
      EXPECT_FALSE(ParseRecordHeader(text.data(), size, nullptr)) << text.substr(0, size);
    // The kept text of the second gives the same time part.
    RecordTimeText kept;
    wchar_t twice[kRecordHeaderUnits];
    DateTime earlier = c.time;
    earlier.millisecond = c.time.millisecond == 0 ? 1 : 0;
    kept.Format(twice, earlier);
    std::wstring keptTime(twice, kept.Format(twice, c.time));
    wchar_t once[kRecordHeaderUnits];
    EXPECT_EQ(keptTime, std::wstring(once, FormatRecordTime(once, c.time)));
    EXPECT_EQ(keptTime, std::wstring(header, keptTime.size()));
  }
}

TEST(RecordHeader, LinesThatAreNoHeader) {
  const char* lines[] = {
      "#2024-03-05 14:07:09.042#[]  x",             // no thread
      "#2024-03-05 14:07:09.042#[12]x",             // one space
      "#2024-03-05 14:07:09.042#[12 ]  ",           // space before "]"
      "#2024-03-05 14:07:09.042 [12]  ",            // no closing "#"
      "#2024-03-05T14:07:09.042#[12]  ",            // a "T"
      "#2024-03-05 14:07:09.04#[12]  ",             // two digits of milliseconds
      "2024-03-05 14:07:09.042#[12]  ",             // no opening "#"
      "#2024-03-05 14:07:09.042#[123456789012]  ",  // more than eleven digits
  };
  for (const char* line : lines) {
    int64_t thread = 7;
    EXPECT_FALSE(ParseRecordHeader(line, std::char_traits<char>::length(line), &thread)) << line;
  }
}

}  // namespace
