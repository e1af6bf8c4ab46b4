// Also covers log_file_impl.cpp, log_buffer.cpp, shared_engines.cpp.
// The log engine through the LogFile class and the handle API: the file and
// record format, opening, rotation and archives.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include "log/housekeeping_rules.h"
#include "log/log_file_impl.h"
#include "log_test_util.h"
#include "qk_log.h"

namespace {

namespace fs = std::filesystem;
using namespace qktest;

constexpr int64_t kLimit = LogFileImpl::kRotationLimit;

// Archives of `name` in `folder`: files named "<20-character stamp><name>".
std::vector<fs::path> ArchivesOf(const fs::path& folder, const std::wstring& name) {
  std::vector<fs::path> archives;
  for (const std::wstring& file : FileNames(folder))
    if (file.size() == name.size() + 20 && file.compare(20, std::wstring::npos, name) == 0)
      archives.push_back(folder / file);
  return archives;
}

void WriteFileOfSize(const fs::path& file, uint64_t size, char fill = 'z') {
  std::ofstream out(file, std::ios::binary);
  std::string chunk(1 << 20, fill);
  for (uint64_t left = size; left > 0;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    out.write(chunk.data(), static_cast<std::streamsize>(n));
    left -= n;
  }
}

TEST(LogFile, RecordsAreHeaderMessageAndLineEndAfterTheByteOrderMark) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  {
    LogFile log(U(path.wstring()));
    ASSERT_EQ(log.IsOpen(), 1);
    log.Log(U(L"first \x4E2D\x6587 line"));
    log.Log(U(L""));
    log.Log(U(L"two\r\nlines"));
  }
  std::wstring text = ReadUnits(path);
  ASSERT_GE(text.size(), 1u);
  EXPECT_EQ(text[0], L'\xFEFF');

  wchar_t header[kRecordHeaderUnits];
  FormatRecordHeader(header, LocalTimeNow(), GetCurrentThreadId());
  std::wstring threadPart = std::wstring(header).substr(25);  // after "#date time#"
  std::vector<std::wstring> lines = Lines(text.substr(1));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].substr(0, 1), L"#");
  EXPECT_EQ(lines[0][24], L'#');
  EXPECT_EQ(lines[0].substr(25), threadPart + L"first \x4E2D\x6587 line");
  EXPECT_EQ(lines[1].substr(25), threadPart);
  EXPECT_EQ(lines[2].substr(25), threadPart + L"two");
  EXPECT_EQ(lines[3], L"lines");
}

TEST(LogFile, MessagesAreCutAt2048Units) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  std::wstring message;
  for (int i = 0; i < 3000; ++i) message += static_cast<wchar_t>(L'a' + i % 26);
  {
    LogFile log(U(path.wstring()));
    log.Log(U(message));
    log.Log(U(std::wstring(2048, L'b')));
  }
  std::vector<std::wstring> lines = Lines(ReadUnits(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(MessageOf(lines[0]), message.substr(0, 2048));
  EXPECT_EQ(MessageOf(lines[1]), std::wstring(2048, L'b'));
}

TEST(LogFile, ReopeningAppendsAByteOrderMarkAndKeepsTheContent) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  { LogFile(U(path.wstring())).Log(U(L"one")); }
  { LogFile(U(path.wstring())).Log(U(L"two")); }
  std::wstring text = ReadUnits(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), L'\xFEFF'), 2);
  EXPECT_EQ(text[0], L'\xFEFF');
  std::vector<std::wstring> lines = Lines(text);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(MessageOf(lines[0]), L"one");
  EXPECT_EQ(MessageOf(lines[1]), L"two");
  EXPECT_EQ(ArchivesOf(dir.path(), L"Log.txt").size(), 0u);
}

TEST(LogFile, RotatesOnlyWhenTheFileGrowsPastTheLimit) {
  for (int over : {0, 1}) {
    SCOPED_TRACE(over);
    TempDir dir;
    fs::path path = dir / "Log.txt";
    std::wstring message(100, L'm');
    // Existing content + the mark written at open + one record = limit + over.
    uint64_t existing = kLimit + over - 2 - RecordBytes(message.size());
    WriteFileOfSize(path, existing);
    {
      LogFile log(U(path.wstring()));
      log.Log(U(message));
      if (over) log.Log(U(L"after"));
    }
    std::vector<fs::path> archives = ArchivesOf(dir.path(), L"Log.txt");
    if (!over) {
      EXPECT_EQ(archives.size(), 0u);
      EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(kLimit));
    } else {
      ASSERT_EQ(archives.size(), 1u);
      EXPECT_EQ(fs::file_size(archives[0]), static_cast<uintmax_t>(kLimit + 1));
      // The record that crossed the limit is the archive's last line.
      std::vector<unsigned char> archived = ReadBytes(archives[0]);
      std::wstring lastLine = message + L"\r\n";
      std::vector<unsigned char> expectedTail;
      for (wchar_t c : lastLine) {
        expectedTail.push_back(static_cast<unsigned char>(c & 0xFF));
        expectedTail.push_back(static_cast<unsigned char>(c >> 8));
      }
      EXPECT_TRUE(std::equal(expectedTail.rbegin(), expectedTail.rend(), archived.rbegin()));
      std::wstring live = ReadUnits(path);
      EXPECT_EQ(live[0], L'\xFEFF');
      std::vector<std::wstring> lines = Lines(live);
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(MessageOf(lines[0]), L"after");
    }
  }
}

TEST(LogFile, AnOversizedLogIsArchivedAtOpen) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  WriteFileOfSize(path, kLimit + 1, 'q');
  LogFile log(U(path.wstring()));
  ASSERT_EQ(log.IsOpen(), 1);
  std::vector<fs::path> archives = ArchivesOf(dir.path(), L"Log.txt");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(ReadBytes(archives[0]), std::vector<unsigned char>(kLimit + 1, 'q'));
  EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{0xFF, 0xFE}));
}

TEST(LogFile, ArchiveOnOpenMovesThePreviousLog) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  // No previous log: an empty archive all the same.
  { LogFile log(U(path.wstring()), 0, 1); log.Log(U(L"first run")); }
  std::vector<fs::path> archives = ArchivesOf(dir.path(), L"Log.txt");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(fs::file_size(archives[0]), 0u);
  std::vector<unsigned char> firstRun = ReadBytes(path);

  LogFile log(U(path.wstring()), 0, 1);
  archives = ArchivesOf(dir.path(), L"Log.txt");
  ASSERT_GE(archives.size(), 1u);
  // Made within the same second, the archive holds the first run after the
  // empty archive's nothing; otherwise a second archive holds it.
  std::vector<unsigned char> archived;
  for (const fs::path& a : archives) {
    auto bytes = ReadBytes(a);
    archived.insert(archived.end(), bytes.begin(), bytes.end());
  }
  EXPECT_EQ(archived, firstRun);
  EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{0xFF, 0xFE}));
}

TEST(LogFile, ArchivesOfTheSameSecondAreJoinedNotOverwritten) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  std::string earlier = "EARLIER ARCHIVE";
  // An archive already exists for every name the next seconds can produce.
  std::vector<fs::path> names = BlockArchives(path.wstring(), 5);
  for (const fs::path& name : names) {
    fs::remove(name);
    WriteText(name, earlier);
  }
  WriteFileOfSize(path, kLimit + 10, 'n');
  { LogFile log(U(path.wstring())); }

  int joined = 0;
  for (const fs::path& name : names) {
    std::vector<unsigned char> bytes = ReadBytes(name);
    if (bytes.size() == earlier.size()) continue;
    ++joined;
    std::vector<unsigned char> expected(earlier.begin(), earlier.end());
    expected.insert(expected.end(), kLimit + 10, 'n');
    EXPECT_EQ(bytes, expected);
  }
  EXPECT_EQ(joined, 1);
}

TEST(LogFile, NothingIsLostWhenTheArchiveCannotBeMade) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  std::wstring message(2000, L'r');
  std::vector<fs::path> blocked = BlockArchives(path.wstring(), 20);
  WriteFileOfSize(path, kLimit - 100, 'p');
  std::vector<unsigned char> before = ReadBytes(path);

  LogFile log(U(path.wstring()));
  ASSERT_EQ(log.IsOpen(), 1);
  log.Log(U(message));  // past the limit, but no archive can be made
  log.Log(U(L"still here"));
  std::wstring live = ReadUnits(path);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), ReadBytes(path).begin()));
  EXPECT_NE(live.find(message + L"\r\n"), std::wstring::npos);
  EXPECT_EQ(MessageOf(Lines(live).back()), L"still here");

  // The failed attempt left no archive file behind.
  EXPECT_TRUE(ArchivesOf(dir.path(), L"Log.txt").empty());

  // Once the way is free, the log rotates again by itself, after at most an
  // eighth of the limit more: a blocked archive is not retried on every record.
  for (const fs::path& folder : blocked) fs::remove(folder);
  int records = 0;
  const int kMostRecords = static_cast<int>(kLimit / 8 / RecordBytes(message.size())) + 2;
  while (ArchivesOf(dir.path(), L"Log.txt").empty() && records < kMostRecords) {
    log.Log(U(message + std::to_wstring(records)));
    ++records;
  }
  std::vector<fs::path> archives = ArchivesOf(dir.path(), L"Log.txt");
  ASSERT_EQ(archives.size(), 1u);
  std::wstring archived = ReadUnits(archives[0]);
  EXPECT_NE(archived.find(L"still here"), std::wstring::npos);
  EXPECT_EQ(MessageOf(Lines(archived).back()), message + std::to_wstring(records - 1));
  EXPECT_EQ(ReadBytes(path), (std::vector<unsigned char>{0xFF, 0xFE}));
}

TEST(LogFile, ArchiveOnOpenKeepsTheLogWhenTheArchiveCannotBeMade) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  { LogFile(U(path.wstring())).Log(U(L"precious")); }
  std::vector<fs::path> blocked = BlockArchives(path.wstring(), 20);
  {
    LogFile log(U(path.wstring()), 0, 1);
    EXPECT_EQ(log.IsOpen(), 1);
    log.Log(U(L"next"));
  }
  std::vector<std::wstring> lines = Lines(ReadUnits(path));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(MessageOf(lines[0]), L"precious");
  EXPECT_EQ(MessageOf(lines[1]), L"next");
}

TEST(LogFile, LogsInFoldersOutsideTheAnsiCodePageRotate) {
  TempDir dir;
  fs::path folder = dir / L"\x65E5\x672C\x0416\x03A9";
  fs::create_directory(folder);
  fs::path path = folder / L"\x0416urnal.txt";
  WriteFileOfSize(path, kLimit, 'u');
  {
    LogFile log(U(path.wstring()));
    ASSERT_EQ(log.IsOpen(), 1);
    log.Log(U(L"over the limit"));
  }
  std::vector<fs::path> archives = ArchivesOf(folder, L"\x0416urnal.txt");
  ASSERT_EQ(archives.size(), 1u);
  EXPECT_EQ(fs::file_size(archives[0]), static_cast<uintmax_t>(kLimit + 2 + RecordBytes(14)));
  EXPECT_EQ(fs::file_size(path), 2u);
}

TEST(LogFile, OpenReplacesTheLogAndANullPathKeepsIt) {
  TempDir dir;
  LogFile log;
  EXPECT_EQ(log.IsOpen(), 0);
  log.Log(U(L"dropped"));
  EXPECT_EQ(log.Open(U((dir / "a.txt").wstring())), 1);
  log.Log(U(L"to a"));
  EXPECT_EQ(log.Open(U((dir / "b.txt").wstring())), 1);
  log.Log(U(L"to b"));
  EXPECT_EQ(log.Open(nullptr), 0);
  EXPECT_EQ(log.IsOpen(), 1);
  log.Log(U(L"still to b"));
  EXPECT_EQ(log.Open(U((dir / "missing" / "c.txt").wstring())), 0);
  EXPECT_EQ(log.IsOpen(), 0);
  log.Log(U(L"dropped too"));
  log.Close();
  EXPECT_EQ(log.IsOpen(), 0);

  std::vector<std::wstring> a = Lines(ReadUnits(dir / "a.txt"));
  std::vector<std::wstring> b = Lines(ReadUnits(dir / "b.txt"));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(MessageOf(a[0]), L"to a");
  EXPECT_EQ(MessageOf(b[1]), L"still to b");
  EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(LogFile, ANullTextWritesNoRecordAndNeverRotates) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  WriteFileOfSize(path, kLimit - 2, 'x');  // exactly at the limit once opened
  LogFile log(U(path.wstring()));
  ASSERT_EQ(log.IsOpen(), 1);
  log.Log(nullptr);  // the memory status line takes the file past the limit
  log.Log(nullptr);
  EXPECT_EQ(ArchivesOf(dir.path(), L"Log.txt").size(), 0u);
  std::vector<unsigned char> bytes = ReadBytes(path);
  std::wstring written = ReadUnits(path).substr(kLimit / 2);
  EXPECT_EQ(written.find(L'#'), std::wstring::npos) << "no record header for a null text";

  log.Log(U(L"a record rotates"));
  EXPECT_EQ(ArchivesOf(dir.path(), L"Log.txt").size(), 1u);
}

TEST(LogFileHandles, CreateReturnsNullUnlessTheLogIsOpen) {
  TempDir dir;
  struct Case {
    const char* what;
    std::wstring path;
    bool opens;
  } cases[] = {
      {"empty path", L"", false},
      {"missing folder", (dir / "missing" / "x.txt").wstring(), false},
      {"a folder", dir.path().wstring(), false},
      {"overlong path", dir.path().wstring() + L"\\" + std::wstring(5000, L'a'), false},
      {"ordinary", (dir / "ok.txt").wstring(), true},
  };
  EXPECT_EQ(LogFileCreate(nullptr, 0, 0, 0), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    void* handle = LogFileCreate(U(c.path), 1, 0, 0);
    EXPECT_EQ(handle != nullptr, c.opens);
    LogFileLog(handle, nullptr);  // the memory status line
    LogFileLog(handle, U(L"via handle"));
    LogFileDestroy(handle);
  }
  EXPECT_EQ(FileNames(dir.path()), std::vector<std::wstring>{L"ok.txt"});
  EXPECT_EQ(MessageOf(Lines(ReadUnits(dir / "ok.txt")).back()), L"via handle");
  LogFileLog(nullptr, U(L"ignored"));
  LogFileDestroy(nullptr);
}

// The handle API's Open, Close and IsOpen behave as LogFile's own, on an
// empty handle as on one LogFileCreate made.
TEST(LogFileHandles, EmptyHandlesOpenReopenAndClose) {
  TempDir dir;
  void* handle = LogFileCreateEmpty();
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(LogFileIsOpen(handle), 0);
  LogFileLog(handle, U(L"dropped"));
  EXPECT_EQ(LogFileOpen(handle, U((dir / "a.txt").wstring()), 0, 0, 0), 1);
  EXPECT_EQ(LogFileIsOpen(handle), 1);
  LogFileLog(handle, U(L"to a"));
  EXPECT_EQ(LogFileOpen(handle, U((dir / "b.txt").wstring()), 0, 0, 0), 1);
  LogFileLog(handle, U(L"to b"));
  EXPECT_EQ(LogFileOpen(handle, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(LogFileIsOpen(handle), 1);
  LogFileLog(handle, U(L"still to b"));
  EXPECT_EQ(LogFileOpen(handle, U((dir / "missing" / "c.txt").wstring()), 0, 0, 0), 0);
  EXPECT_EQ(LogFileIsOpen(handle), 0);
  LogFileLog(handle, U(L"dropped too"));
  EXPECT_EQ(LogFileOpen(handle, U((dir / "e.txt").wstring()), 0, 0, 0), 1);
  LogFileClose(handle);
  EXPECT_EQ(LogFileIsOpen(handle), 0);
  LogFileLog(handle, U(L"dropped after close"));
  LogFileClose(handle);
  LogFileDestroy(handle);

  std::vector<std::wstring> a = Lines(ReadUnits(dir / "a.txt"));
  std::vector<std::wstring> b = Lines(ReadUnits(dir / "b.txt"));
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(MessageOf(a[0]), L"to a");
  EXPECT_EQ(MessageOf(b[0]), L"to b");
  EXPECT_EQ(MessageOf(b[1]), L"still to b");
  EXPECT_EQ(ReadUnits(dir / "e.txt"), L"\xFEFF");  // nothing logged after the close
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // A handle from LogFileCreate closes and reopens the same way.
  void* made = LogFileCreate(U((dir / "c.txt").wstring()), 0, 0, 0);
  ASSERT_NE(made, nullptr);
  LogFileClose(made);
  EXPECT_EQ(LogFileIsOpen(made), 0);
  EXPECT_EQ(LogFileOpen(made, U((dir / "c.txt").wstring()), 0, 0, 0), 1);
  LogFileLog(made, U(L"to c"));
  LogFileDestroy(made);
  EXPECT_EQ(MessageOf(Lines(ReadUnits(dir / "c.txt")).back()), L"to c");

  // Null handles: 0, nothing done.
  EXPECT_EQ(LogFileOpen(nullptr, U((dir / "d.txt").wstring()), 0, 0, 0), 0);
  EXPECT_EQ(LogFileIsOpen(nullptr), 0);
  LogFileClose(nullptr);
  EXPECT_FALSE(fs::exists(dir / "d.txt"));
}

TEST(ReadLogFileBuffer, OddShortMissingAndVirtualFiles) {
  TempDir dir;
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    std::wstring text;
  } cases[] = {
      {"empty", {}, L""},
      {"one byte", {0xFF}, L""},
      {"mark only", {0xFF, 0xFE}, L""},
      {"odd tail", {0xFF, 0xFE, 'A', 0, 'B'}, L"AB"},
      {"no mark", {'A', 0, 'B', 0, 'C', 0}, L"BC"},
      {"mark and text", {0xFF, 0xFE, 'o', 0, 0x2D, 0x4E, '\r', 0, '\n', 0}, L"o\x4E2D\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path path = dir / (std::string(c.what) + ".txt");
    WriteBytes(path, c.bytes);
    QKWChar* text = ReadLogFileBuffer(U(path.wstring()));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(text)), c.text);
    ReleaseLogFileBuffer(text);
  }
  EXPECT_EQ(ReadLogFileBuffer(nullptr), nullptr);
  EXPECT_EQ(ReadLogFileBuffer(U((dir / "missing.txt").wstring())), nullptr);
  QKWChar* image = ReadLogFileBuffer(U(L".iso:/disc.log"));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image[0], 0);
  ReleaseLogFileBuffer(image);
  ReleaseLogFileBuffer(nullptr);
}

TEST(ReadLogFileBuffer, FilesOf4GiBOrMoreAreRefused) {
  TempDir dir;
  fs::path path = dir / "huge.txt";
  {
    // Sparse: nothing but the last byte is written.
    std::ofstream out(path, std::ios::binary);
    out.seekp((std::streamoff{1} << 32) - 1);
    out.put('x');
  }
  ASSERT_EQ(fs::file_size(path), uintmax_t{1} << 32);
  EXPECT_EQ(ReadLogFileBuffer(U(path.wstring())), nullptr);
}

// The tags of the records "<tag>|<padding>|" in `files`; fails on a record
// that is split, interleaved or cut. `times` (optional) gets each record's
// time text, in file order.
void CollectRecords(const std::vector<fs::path>& files, size_t paddingUnits,
                    std::multiset<std::wstring>* seen, std::vector<std::wstring>* inOrder = nullptr,
                    std::vector<std::wstring>* times = nullptr) {
  for (const fs::path& file : files) {
    for (const std::wstring& line : Lines(ReadUnits(file))) {
      if (line.empty()) continue;  // the byte-order mark a reopening left at the end
      std::wstring message = MessageOf(line);
      ASSERT_EQ(line[0], L'#') << "a record split or interleaved";
      ASSERT_EQ(message.size(), message.find(L'|') + paddingUnits + 2);
      std::wstring tag = message.substr(0, message.find(L'|'));
      seen->insert(tag);
      if (inOrder != nullptr) inOrder->push_back(tag);
      if (times != nullptr) times->push_back(line.substr(1, 23));
    }
  }
}

// Records of many threads at once, through an object and a handle, across
// rotations: each is stored once and whole, each thread's records keep their
// order, and the times never go back from one record to the next (the time
// is read when the record is written, for every record queued together).
TEST(LogFile, ConcurrentRecordsAcrossRotationsAppearExactlyOnceAndWhole) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  constexpr int kThreads = 4;
  constexpr int kRecords = 800;
  std::wstring padding(1900, L'.');
  {
    LogFile log(U(path.wstring()));
    void* handle = LogFileCreate(U((dir / "Handle.txt").wstring()), 0, 0, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRecords; ++i) {
          std::wstring message = L"T" + std::to_wstring(t) + L"-" + std::to_wstring(i) + L"|" + padding + L"|";
          log.Log(U(message));
          LogFileLog(handle, U(message));
        }
      });
    }
    for (auto& thread : threads) thread.join();
    LogFileDestroy(handle);
  }
  for (const wchar_t* name : {L"Log.txt", L"Handle.txt"}) {
    SCOPED_TRACE(fs::path(name).string());
    std::vector<fs::path> files = ArchivesOf(dir.path(), name);
    EXPECT_GE(files.size(), 1u);  // several rotations, possibly joined within a second
    std::sort(files.begin(), files.end());  // oldest archive first
    files.push_back(dir / name);
    std::multiset<std::wstring> seen;
    std::vector<std::wstring> inOrder, times;
    ASSERT_NO_FATAL_FAILURE(CollectRecords(files, padding.size(), &seen, &inOrder, &times));
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kRecords));
    for (int t = 0; t < kThreads; ++t)
      for (int i = 0; i < kRecords; ++i)
        ASSERT_EQ(seen.count(L"T" + std::to_wstring(t) + L"-" + std::to_wstring(i)), 1u);
    std::vector<int> next(kThreads, 0);
    for (const std::wstring& tag : inOrder) {
      int t = std::stoi(tag.substr(1));
      int i = std::stoi(tag.substr(tag.find(L'-') + 1));
      ASSERT_EQ(i, next[t]) << "thread " << t << "'s records out of order";
      ++next[t];
    }
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << "a record's time goes back";
  }
}

// Threads log through one object while another thread keeps opening it on one
// of two files and closing it: nothing crashes or hangs, and both files hold
// only whole records, none of them twice.
TEST(LogFile, OpenAndCloseWhileOtherThreadsLog) {
  TempDir dir;
  constexpr int kThreads = 3;
  constexpr int kRecords = 3000;
  std::wstring padding(40, L'.');
  {
    LogFile log(U((dir / "A.txt").wstring()));
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kRecords; ++i)
          log.Log(U(L"T" + std::to_wstring(t) + L"-" + std::to_wstring(i) + L"|" + padding + L"|"));
        --running;
      });
    }
    int switches = 0;
    for (; running.load() > 0; ++switches) {
      switch (switches % 3) {
        case 0: EXPECT_EQ(log.Open(U((dir / "B.txt").wstring())), 1); break;
        case 1: log.Close(); break;
        default: EXPECT_EQ(log.Open(U((dir / "A.txt").wstring())), 1); break;
      }
    }
    for (auto& thread : threads) thread.join();
    EXPECT_GT(switches, 3);
  }
  std::multiset<std::wstring> seen;
  ASSERT_NO_FATAL_FAILURE(CollectRecords({dir / "A.txt", dir / "B.txt"}, padding.size(), &seen));
  EXPECT_GT(seen.size(), 0u);
  for (const std::wstring& tag : seen) ASSERT_EQ(seen.count(tag), 1u) << "stored twice";
}

// LogFile objects, handles and spellings of one path share one engine: their
// records from many threads land once each, whole, across rotations, and no
// object is pushed to a sibling file.
TEST(LogFile, ObjectsAndHandlesOnOnePathShareItsFile) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  std::wstring upper = (dir / "LOG.TXT").wstring();
  std::wstring slashed = path.wstring();
  std::replace(slashed.begin(), slashed.end(), L'\\', L'/');
  constexpr int kRecords = 1500;
  std::wstring padding(1900, L'.');
  {
    LogFile first(U(path.wstring()));
    LogFile second(U(upper));
    void* handle = LogFileCreate(U(slashed), 0, 0, 0);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(first.IsOpen(), 1);
    ASSERT_EQ(second.IsOpen(), 1);
    std::vector<std::thread> threads;
    threads.emplace_back([&] {
      for (int i = 0; i < kRecords; ++i) first.Log(U(L"F" + std::to_wstring(i) + L"|" + padding + L"|"));
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kRecords; ++i) second.Log(U(L"S" + std::to_wstring(i) + L"|" + padding + L"|"));
    });
    threads.emplace_back([&] {
      for (int i = 0; i < kRecords; ++i) LogFileLog(handle, U(L"H" + std::to_wstring(i) + L"|" + padding + L"|"));
    });
    for (auto& thread : threads) thread.join();
    // Closing one user leaves the others writing.
    second.Close();
    first.Log(U(L"L0|" + padding + L"|"));
    LogFileDestroy(handle);
  }
  std::vector<fs::path> files = ArchivesOf(dir.path(), L"Log.txt");
  EXPECT_GE(files.size(), 1u);
  files.push_back(path);
  EXPECT_EQ(FileNames(dir.path()).size(), files.size()) << "a sibling or stray file";
  std::multiset<std::wstring> seen;
  ASSERT_NO_FATAL_FAILURE(CollectRecords(files, padding.size(), &seen));
  EXPECT_EQ(seen.size(), 3u * kRecords + 1);
  for (const wchar_t* tag : {L"F", L"S", L"H"})
    for (int i = 0; i < kRecords; ++i)
      ASSERT_EQ(seen.count(tag + std::to_wstring(i)), 1u) << fs::path(tag).string() << i;
  EXPECT_EQ(seen.count(L"L0"), 1u);
}

// A log held by another writer is left alone: this one writes its sibling
// named after the process id. Siblings of ended processes become archives when
// the log's own name is opened next.
TEST(LogFile, AHeldLogSendsTheNextWriterToItsSiblingAndStaleSiblingsAreArchived) {
  TempDir dir;
  fs::path path = dir / "Log.txt";
  std::wstring sibling = SiblingFileName(L"Log.txt", GetCurrentProcessId());
  {
    // Another writer (as another process would) holds the log.
    std::unique_ptr<File> other = DefaultFileSystem().Open(ToLayerPath(path.c_str()), "ab");
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Write("held", 4));
    ASSERT_TRUE(other->Flush());
    LogFile log(U(path.wstring()));
    ASSERT_EQ(log.IsOpen(), 1);
    log.Log(U(L"to the sibling"));
    std::vector<unsigned char> held = ReadBytes(path);
    EXPECT_EQ(std::string(held.begin(), held.end()), "held");
    std::vector<std::wstring> lines = Lines(ReadUnits(dir / sibling));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), L"to the sibling");
  }
  // The other writer is gone; a stale sibling of another process waits too.
  qktest::WriteText(dir / L"Log.424242.txt", "stale");
  {
    LogFile log(U(path.wstring()));
    ASSERT_EQ(log.IsOpen(), 1);
    log.Log(U(L"back home"));
  }
  EXPECT_FALSE(fs::exists(dir / sibling));
  EXPECT_FALSE(fs::exists(dir / L"Log.424242.txt"));
  std::vector<fs::path> ours = ArchivesOf(dir.path(), sibling);
  ASSERT_EQ(ours.size(), 1u);
  EXPECT_EQ(MessageOf(Lines(ReadUnits(ours[0])).back()), L"to the sibling");
  std::vector<fs::path> stale = ArchivesOf(dir.path(), L"Log.424242.txt");
  ASSERT_EQ(stale.size(), 1u);
  std::vector<unsigned char> bytes = ReadBytes(stale[0]);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "stale");
  EXPECT_EQ(MessageOf(Lines(ReadUnits(path)).back()), L"back home");
}

}  // namespace
