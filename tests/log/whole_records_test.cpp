// Where the whole records of a log file end: a table of files as a killed
// writer can leave them, and where the next opener cuts them.
#include <gtest/gtest.h>

#include "log/whole_records.h"
#include "support/memory_file_system.h"

namespace {

// The text as UTF-16 bytes, then `tail` as it is.
std::vector<unsigned char> Bytes(const std::wstring& text, std::vector<unsigned char> tail = {}) {
  // Each unit is written little-endian, low byte first, and only its low 16 bits are kept.
  std::vector<unsigned char> bytes;
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

// The expected ends are counted in UTF-16 units times two. A cut tail goes back to the end of the
// last "\r\n" or mark, and a stray odd byte is dropped. A "banner line cut" keeps the mark and
// "SystemInfo\r\n", 1 + 12 units or 26 bytes. A file with no leading mark keeps all its bytes, 19
// units giving 38, and a single other byte keeps its 1, while a lone 0xFF gives 0.
TEST(WholeRecords, CutsWhatAKillLeftAtTheEnd) {
  const std::wstring record = L"#2024-03-05 14:07:09.120#[12]  text\r\n";
  const std::wstring mark = L"\xFEFF";
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    size_t whole;  // bytes
  } cases[] = {
      {"empty", {}, 0},
      {"a mark alone", Bytes(mark), 2},
      {"whole records", Bytes(mark + record + record), (1 + 2 * record.size()) * 2},
      {"a record cut in its text", Bytes(mark + record + record.substr(0, 20)),
       (1 + record.size()) * 2},
      {"a record cut between its line end", Bytes(mark + record + record.substr(0, record.size() - 1)),
       (1 + record.size()) * 2},
      {"half of a record's first unit", Bytes(mark + record, {'#'}), (1 + record.size()) * 2},
      {"half of a reopening's mark", Bytes(mark + record, {0xFF}), (1 + record.size()) * 2},
      {"a reopening's mark", Bytes(mark + record + mark), (2 + record.size()) * 2},
      {"a cut record after a reopening", Bytes(mark + record + mark + L"#2024"),
       (2 + record.size()) * 2},
      {"a mark and a cut first record", Bytes(mark + L"#2024-03"), 2},
      {"two marks", Bytes(mark + mark), 4},
      {"a banner line cut", Bytes(mark + L"SystemInfo\r\nCPU: so"), (1 + 12) * 2},
      {"not a log of ours", Bytes(L"plain text, no mark"), 38},
      {"half of the first mark", {0xFF}, 0},
      {"one byte of something else", {'x'}, 1},
  };
  // Each case gets a new in-memory disk, so no file from an earlier case is seen.
  for (const Case& c : cases) {
    qktest::MemoryFileSystem disk;
    disk.Put(u"Log.txt", c.bytes);
    FileEx file(disk);
    ASSERT_TRUE(file.open(L"Log.txt", "rb")) << c.what;
    EXPECT_EQ(WholeRecordsEnd(file, static_cast<int64_t>(c.bytes.size())),
              static_cast<int64_t>(c.whole))
        << c.what;
  }
}

// The tail has no line end at all, yet the expected end is the full size and not 2, the end of the
// mark: a tail this long is left uncut.
TEST(WholeRecords, LeavesATailLongerThanAnyRecordAlone) {
  std::wstring text = L"\xFEFF#2024-03-05 14:07:09.120#[12]  " + std::wstring(20000, L'x');
  std::vector<unsigned char> bytes = Bytes(text);
  qktest::MemoryFileSystem disk;
  disk.Put(u"Log.txt", bytes);
  FileEx file(disk);
  ASSERT_TRUE(file.open(L"Log.txt", "rb"));
  EXPECT_EQ(WholeRecordsEnd(file, static_cast<int64_t>(bytes.size())),
            static_cast<int64_t>(bytes.size()));
}

}  // namespace
