// Also covers utf16_to_utf8.cpp.
#include "readers/log/log_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_bytes.h"

namespace {

using qktest::LogBytes;
using qktest::Utf16Le;

// What one reading gives: every entry the reader handed to its callback, in order, and the problem
// bits Finish returned.
struct Read {
  std::vector<LogEntry> entries;
  unsigned problems = 0;
};

// Feeds `bytes` in pieces of `chunk` bytes (0: all at once).
Read ReadAll(const std::vector<uint8_t>& bytes, size_t chunk = 0) {
  Read read;
  LogReader reader([&read](const LogEntry& entry) { read.entries.push_back(entry); });
  // A chunk longer than the input makes the loop feed everything at once; 10 bytes in chunks of 3
  // go in as 3, 3, 3 and 1, and an empty input reaches only Finish.
  if (chunk == 0) chunk = bytes.size() + 1;
  for (size_t at = 0; at < bytes.size(); at += chunk) {
    reader.Feed(bytes.data() + at, std::min(chunk, bytes.size() - at));
  }
  read.problems = reader.Finish();
  return read;
}

std::vector<std::string> Texts(const Read& read) {
  std::vector<std::string> texts;
  for (const LogEntry& entry : read.entries) texts.push_back(entry.text);
  return texts;
}

// What the engine leaves in a log that was reopened and had its banner: the
// banner (adapter line ending in "\n" alone), records, a record whose message
// holds line breaks, a memory status line, the mark of a reopen, text outside
// the Basic Multilingual Plane and a surrogate left alone by the length cut.
const std::u16string kMixedLog =
    u"-------------------Your System-------------------\r\n"
    u"Processor:\tCPU\r\n"
    u"Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\r\n"
    u"DisplayCardInfo: adapter[NVIDIA X] ,deviceid[1741] \n"
    u"-------------------------------------------------\r\n\r\n"
    u"#2024-03-05 14:07:09.042#[5120]  started\r\n"
    u"#2024-03-05 14:07:09.043#[77]  first line\r\nsecond line\r\n\r\nfourth\r\n"
    u"Memory:\t\tPhys(5/6 MB), PageFile(7/8 MB)\r\n"
    u"\uFEFF#2024-03-05 14:08:00.000#[5120]  smile \U0001F600 \u00E9\r\n"
    u"#2024-03-05 14:08:00.001#[-3]  cut \xD83D\r\n";

TEST(LogReader, SplitsAFileIntoEntriesOfEveryKind) {
  // Banner lines are joined into one entry with "\n" line ends, a record keeps the lines that
  // follow it, and the memory status line after it becomes an entry of its own, all with no
  // problem reported.
  Read read = ReadAll(LogBytes(kMixedLog));
  EXPECT_EQ(read.problems, 0u);
  ASSERT_EQ(read.entries.size(), 6u);

  EXPECT_EQ(read.entries[0].kind, LogEntryKind::Banner);
  EXPECT_EQ(read.entries[0].text,
            "-------------------Your System-------------------\n"
            "Processor:\tCPU\n"
            "Memory:\t\tPhys(1/2 MB), PageFile(3/4 MB)\n"
            "DisplayCardInfo: adapter[NVIDIA X] ,deviceid[1741] \n"
            "-------------------------------------------------\n\n");

  EXPECT_EQ(read.entries[1].kind, LogEntryKind::Record);
  EXPECT_EQ(read.entries[1].thread, 5120);
  // Time() gives the header's stamp, and the text keeps the whole header, with its line end made
  // "\n".
  EXPECT_EQ(read.entries[1].Time(), "2024-03-05 14:07:09.042");
  EXPECT_EQ(read.entries[1].text, "#2024-03-05 14:07:09.042#[5120]  started\n");

  // One record, with every line of its message (the blank one included).
  EXPECT_EQ(read.entries[2].kind, LogEntryKind::Record);
  EXPECT_EQ(read.entries[2].thread, 77);
  EXPECT_EQ(read.entries[2].text, "#2024-03-05 14:07:09.043#[77]  first line\nsecond line\n\nfourth\n");

  EXPECT_EQ(read.entries[3].kind, LogEntryKind::MemoryStatus);
  EXPECT_EQ(read.entries[3].text, "Memory:\t\tPhys(5/6 MB), PageFile(7/8 MB)\n");

  // The reopen mark is gone; the pair becomes one four-byte character.
  EXPECT_EQ(read.entries[4].text, "#2024-03-05 14:08:00.000#[5120]  smile \xF0\x9F\x98\x80 \xC3\xA9\n");
  // A lone high surrogate becomes U+FFFD.
  EXPECT_EQ(read.entries[5].thread, -3);
  EXPECT_EQ(read.entries[5].text, "#2024-03-05 14:08:00.001#[-3]  cut \xEF\xBF\xBD\n");
}

TEST(LogReader, GivesTheSameEntriesWhateverPiecesTheBytesArriveIn) {
  std::vector<uint8_t> bytes = LogBytes(kMixedLog);
  std::vector<std::string> whole = Texts(ReadAll(bytes));
  // Odd sizes split UTF-16 units, the surrogate pair and "\r\n" across Feed calls, so the reader
  // must carry pieces over; each size must still give the same texts and no problems.
  for (size_t chunk : {1, 2, 3, 5, 7, 64}) {
    Read read = ReadAll(bytes, chunk);
    EXPECT_EQ(Texts(read), whole) << "pieces of " << chunk << " bytes";
    EXPECT_EQ(read.problems, 0u) << "pieces of " << chunk << " bytes";
  }
}

TEST(LogReader, ReadsSameSecondArchivesJoinedIntoOneFile) {
  // Two archives made in one second, then reopened and empty: marks at the
  // start of each part and at the very end.
  std::vector<uint8_t> bytes = LogBytes(u"#2024-03-05 14:07:09.042#[1]  a\r\n");
  std::vector<uint8_t> second = LogBytes(u"#2024-03-05 14:07:09.900#[1]  b\r\n\uFEFF\uFEFF");
  bytes.insert(bytes.end(), second.begin(), second.end());
  Read read = ReadAll(bytes);
  // The second file's leading mark and the two trailing marks are dropped, and neither a mark
  // within the stream nor one at the end counts as a problem.
  EXPECT_EQ(read.problems, 0u);
  EXPECT_EQ(Texts(read), (std::vector<std::string>{"#2024-03-05 14:07:09.042#[1]  a\n",
                                                   "#2024-03-05 14:07:09.900#[1]  b\n"}));
}

TEST(LogReader, SplitsARecordCutShortFromTheRecordAfterTheReopen) {
  // A crash left a record without its line end; the next open appended a mark.
  Read read = ReadAll(LogBytes(u"#2024-03-05 14:07:09.042#[1]  half\uFEFF#2024-03-05 14:09:00.000#[2]  next\r\n"
                               u"#2024-03-05 14:09:00.001#[2]  keeps \uFEFF# inside\r\n"));
  // A mark splits a line only when a valid record header follows it: after "half" it ends that
  // record, while before "# inside" it stays in the text as the UTF-8 bytes EF BB BF.
  ASSERT_EQ(read.entries.size(), 3u);
  EXPECT_EQ(read.entries[0].text, "#2024-03-05 14:07:09.042#[1]  half\n");
  EXPECT_EQ(read.entries[1].text, "#2024-03-05 14:09:00.000#[2]  next\n");
  EXPECT_EQ(read.entries[2].text, "#2024-03-05 14:09:00.001#[2]  keeps \xEF\xBB\xBF# inside\n");
}

TEST(LogReader, ReportsWhatIsWrongWithAFile) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    unsigned problems;
    size_t entries;
  };
  std::vector<uint8_t> odd = LogBytes(u"#2024-03-05 14:07:09.042#[1]  a\r\n");
  odd.push_back('x');
  std::vector<uint8_t> oddAndCut = LogBytes(u"#2024-03-05 14:07:09.042#[1]  a");
  oddAndCut.push_back('x');
  // Problems are bits ORed together; a file without a mark yields no entries, while an odd
  // trailing byte or a missing last line end still yields every record read, the cut one included.
  const Case cases[] = {
      {"empty file (an archive of a log that did not exist)", {}, 0, 0},
      {"only the mark (a fresh live log)", LogBytes(u""), 0, 0},
      {"no mark", Utf16Le(u"#2024-03-05 14:07:09.042#[1]  a\r\n"), kLogNoByteOrderMark, 0},
      {"one byte", {0xFF}, kLogNoByteOrderMark, 0},
      {"eight-bit text", {'h', 'e', 'l', 'l', 'o', '\n'}, kLogNoByteOrderMark, 0},
      {"odd byte count", odd, kLogOddByteCount, 1},
      {"last record without line end", LogBytes(u"#2024-03-05 14:07:09.042#[1]  a\r\n#2024-03-05 14:07:09.043#[1]  b"),
       kLogTruncated, 2},
      {"both", oddAndCut, kLogOddByteCount | kLogTruncated, 1},
  };
  for (const Case& c : cases) {
    Read read = ReadAll(c.bytes);
    EXPECT_EQ(read.problems, c.problems) << c.what;
    EXPECT_EQ(read.entries.size(), c.entries) << c.what;
  }
  // No bits give an empty description, and a set bit's words appear in the text.
  EXPECT_EQ(DescribeLogProblems(0), "");
  EXPECT_NE(DescribeLogProblems(kLogOddByteCount | kLogTruncated).find("odd byte count"), std::string::npos);
}

TEST(LogReader, StartsAfreshAfterFinish) {
  Read read;
  LogReader reader([&read](const LogEntry& entry) { read.entries.push_back(entry); });
  std::vector<uint8_t> cut = LogBytes(u"-------------------Your System-------------------\r\nProc");
  reader.Feed(cut.data(), cut.size());
  // Finish reports the cut banner, which is still delivered as a Banner entry, and starts over:
  // Offset counts only the bytes fed since, and the next file reads with no problems.
  EXPECT_EQ(reader.Finish(), static_cast<unsigned>(kLogTruncated));
  std::vector<uint8_t> next = LogBytes(u"#2024-03-05 14:07:09.042#[1]  a\r\n");
  reader.Feed(next.data(), next.size());
  EXPECT_EQ(reader.Offset(), next.size());
  EXPECT_EQ(reader.Finish(), 0u);
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].kind, LogEntryKind::Banner);
  EXPECT_EQ(read.entries[1].kind, LogEntryKind::Record);
  EXPECT_EQ(read.entries[1].text, "#2024-03-05 14:07:09.042#[1]  a\n");
}

TEST(LogReader, FlushHandsOverTheRecordInProgressButNotAHalfBanner) {
  Read read;
  LogReader reader([&read](const LogEntry& entry) { read.entries.push_back(entry); });
  std::vector<uint8_t> bytes = LogBytes(u"#2024-03-05 14:07:09.042#[1]  a\r\n");
  reader.Feed(bytes.data(), bytes.size());
  // A record is held back because the next line might continue it; Flush delivers it, but a banner
  // still missing its closing line stays held.
  EXPECT_TRUE(read.entries.empty());  // the next line might continue the record
  reader.Flush();
  EXPECT_EQ(read.entries.size(), 1u);
  std::vector<uint8_t> banner = Utf16Le(u"-------------------Your System-------------------\r\n");
  reader.Feed(banner.data(), banner.size());
  reader.Flush();
  EXPECT_EQ(read.entries.size(), 1u);
}

TEST(LogReader, RecognisesRecordHeaders) {
  struct Case {
    const char* line;
    bool header;
    int64_t thread;
  };
  // A header sits right at the start of the line: "#", a date and time with milliseconds in
  // exactly this form, "#", a bracketed signed decimal thread id and two blanks; anything else is
  // no header.
  const Case cases[] = {
      {"#2024-03-05 14:07:09.042#[5120]  text", true, 5120},
      {"#2024-03-05 14:07:09.042#[0]  ", true, 0},
      {"#2024-03-05 14:07:09.042#[-1294967296]  x", true, -1294967296},
      {"#2024-03-05 14:07:09.042#[5120] one blank", false, 0},
      {"#2024-03-05 14:07:09.042#[]  no id", false, 0},
      {"#2024-03-05 14:07:09.042#[51a]  ", false, 0},
      {"#2024-03-05 14:07:09#[5120]  no milliseconds", false, 0},
      {"#2024/03/05 14:07:09.042#[5120]  ", false, 0},
      {" #2024-03-05 14:07:09.042#[5120]  ", false, 0},
      {"#2024-03-05 14:07:09.042#[5120", false, 0},
  };
  for (const Case& c : cases) {
    int64_t thread = 0;
    // The length is passed apart from the text, and the thread is checked only when the line is a
    // header.
    EXPECT_EQ(ParseRecordHeader(c.line, std::string(c.line).size(), &thread), c.header) << c.line;
    if (c.header) {
      EXPECT_EQ(thread, c.thread) << c.line;
    }
  }
}

TEST(LogReader, TextBeforeTheFirstRecordIsKeptAsItsOwnEntry) {
  // Lines before the first record, with no banner to hold them, form one Other entry.
  Read read = ReadAll(LogBytes(u"stray\r\nmore\r\n#2024-03-05 14:07:09.042#[1]  a\r\n"));
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].kind, LogEntryKind::Other);
  EXPECT_EQ(read.entries[0].text, "stray\nmore\n");
}

}  // namespace
