// Also covers archive_recovery.cpp
// A writer killed at every file operation of a scripted run: the engine is
// stopped dead at operation N (half of a write reaches the disk, no further
// call, no destructor, its files released as the system releases a dead
// process's), for every N; then a fresh engine opens the log in the same
// second and writes more, through rotations. Afterwards every file of the
// folder starts with a byte-order mark and holds only whole records, no
// record is stored twice, every record reported written before the kill and
// every record written after it is stored, the live file is back under the
// limit, and no note is left behind a clean close. Run for a module's log
// (LogFile), the process log (banner, archive on open of a previous log) and
// a pid sibling left by its killed writer and archived by the next holder of
// the log's own name.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "log/archive_note.h"
#include "log/housekeeping_rules.h"
#include "log/log_file_impl.h"
#include "log_test_util.h"
#include "support/buffered_file_system.h"
#include "support/crash_file_system.h"
#include "support/log_text.h"
#include "support/memory_file_system.h"

namespace {

using qktest::CrashFileSystem;
using qktest::MemoryFileSystem;

constexpr int64_t kLimit = 4096;  // small, so that a short run rotates often
constexpr int kRestartFirst = 10000;  // numbers of the records after the restart
constexpr int kPreviousFirst = 90000;  // numbers of a previous run's records
const std::wstring kFolder = L"L";
const std::wstring kLogPath = L"L\\Log.txt";
const std::wstring kFileName = L"Log.txt";
constexpr unsigned long kKilledPid = 7, kNextPid = 8;

enum class Kind { kLogFile, kProcessLog, kSibling };

struct Config {
  Kind kind;
  int systemInfo;
  int archiveOnOpen;
  int records;         // before the kill
  int sameSecondFrom;  // records from here...
  int sameSecondTo;    // ...to here fall within one second, which sees several rotations
  int restartRecords;  // after it: rotations again
  int batch = 1;       // records the killed writer hands over together
};

// The second of record i: thirty records a second, except for the stretch
// that falls within one second (archives joined within a second).
int SecondOf(const Config& config, int i) {
  if (i < config.sameSecondFrom) return i / 30;
  int same = config.sameSecondFrom / 30 + 1;
  if (i < config.sameSecondTo) return same;
  return same + 1 + (i - config.sameSecondTo) / 30;
}

std::wstring Message(int i) { return L"R" + std::to_wstring(i) + L"|abcdefghij|"; }

MemoryFileSystem::Bytes Units(const std::wstring& text) {
  MemoryFileSystem::Bytes bytes;
  for (wchar_t unit : text) {
    bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
    bytes.push_back(static_cast<unsigned char>(unit >> 8));
  }
  return bytes;
}

struct Run {
  std::set<int> reportedWritten;       // Log returned true
  std::set<int> restartWritten;
  bool restartFailed = false;
  long calls = 0;                      // operations of the killed writer
  bool died = false;
  std::map<int, int> found;            // record number -> times stored
  std::set<std::wstring> otherLines;   // whole lines that are not records, numbers as 0
  std::vector<std::string> problems;
  int64_t liveSize = 0;
  bool noteLeft = false;
  int innerMarks = 0;                  // marks inside archives: joins and reopenings
};

// Counts the records of one file; reports what is not whole.
void ReadFile(const std::wstring& name, const MemoryFileSystem::Bytes& bytes, bool mayBeEmpty,
              Run* run) {
  std::string where(name.begin(), name.end());
  if (bytes.empty()) {
    if (!mayBeEmpty) run->problems.push_back(where + " is empty");
    return;
  }
  if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xFE)
    run->problems.push_back(where + " does not start with a byte-order mark");
  if (bytes.size() % 2 != 0) run->problems.push_back(where + " has an odd length");
  std::wstring text = qktest::LogUnits(bytes);
  if (IsDatedName(name))
    for (size_t at = text.find(L'\xFEFF', 1); at != std::wstring::npos; at = text.find(L'\xFEFF', at + 1))
      ++run->innerMarks;
  size_t lastEnd = text.rfind(L"\r\n");
  std::wstring tail = lastEnd == std::wstring::npos ? text : text.substr(lastEnd + 2);
  if (tail.find_first_not_of(L'\xFEFF') != std::wstring::npos)
    run->problems.push_back(where + " ends in a cut line");
  for (const std::wstring& line : qktest::Lines(text.substr(0, lastEnd == std::wstring::npos ? 0 : lastEnd + 2))) {
    if (line.empty() || line[0] != L'#') {
      // The banner's figures (free memory) change from one banner to the
      // next, in value and in length: each run of digits counts as one 0.
      std::wstring shape;
      for (wchar_t unit : line) {
        bool digit = unit >= L'0' && unit <= L'9';
        if (!digit) shape += unit;
        else if (shape.empty() || shape.back() != L'0') shape += L'0';
      }
      run->otherLines.insert(shape);
      continue;
    }
    std::wstring message = qktest::MessageOf(line);
    int number = message.size() > 1 && message[0] == L'R' ? _wtoi(message.c_str() + 1) : -1;
    if (number < 0 || message != Message(number)) {
      run->problems.push_back(where + " holds a torn record: " +
                              std::string(line.begin(), line.end()));
      continue;
    }
    ++run->found[number];
  }
}

// A previous run's log, for the process log to archive when it opens.
void PutPreviousLog(MemoryFileSystem& disk) {
  std::wstring text = L"\xFEFF";
  wchar_t header[kRecordHeaderUnits];
  for (int i = 0; i < 5; ++i) {
    FormatRecordHeader(header, qktest::TodayAt(0), 1);
    text += header + Message(kPreviousFirst + i) + L"\r\n";
  }
  disk.Put(u"L\\Log.txt", Units(text));
}

Run RunKilledAt(const Config& config, long diesAt) {
  Run run;
  MemoryFileSystem disk;
  disk.CreateFolder(u"L");
  if (config.kind == Kind::kProcessLog) PutPreviousLog(disk);
  // Archives the ten-archive rule deletes: their records count as stored.
  std::vector<std::pair<std::wstring, MemoryFileSystem::Bytes>> pruned;
  disk.onDelete = [&](const LayerPath& path, const MemoryFileSystem::Bytes& bytes) {
    std::wstring name = qktest::WideOf(path).substr(kFolder.size() + 1);
    for (const std::wstring& live : {kFileName, SiblingFileName(kFileName, kKilledPid)}) {
      if (!IsArchiveOf(name, live)) continue;
      int newer = 0;
      for (const auto& entry : disk.FilesIn(u"L")) {
        std::wstring other = qktest::WideOf(entry.first);
        if (IsArchiveOf(other, live) && other > name) ++newer;
      }
      if (newer >= static_cast<int>(kArchiveLimit)) pruned.emplace_back(name, bytes);
    }
  };
  // For the sibling: another process holds the log's own name.
  std::unique_ptr<File> holder;
  if (config.kind == Kind::kSibling) {
    holder = disk.Open(u"L\\Log.txt", "a+b", FileShare::kDenyWrite, nullptr);
    holder->Write("\xFF\xFE", 2);
  }

  int second = 0;
  LogEngineSettings settings;
  settings.rotationLimit = kLimit;
  settings.clock = [&second] { return qktest::TodayAt(second); };
  {
    CrashFileSystem dying(disk, diesAt);
    // Batches go through the product's buffering, so that one write holds a
    // whole batch and the kill can cut it anywhere.
    qktest::BufferedFileSystem buffered(dying);
    settings.files = config.batch > 1 ? static_cast<FileSystem*>(&buffered) : &dying;
    settings.processId = kKilledPid;
    // Never destroyed: a killed writer runs no destructor.
    auto* engine = new LogFileImpl(kLogPath.c_str(), config.systemInfo, config.archiveOnOpen, 0,
                                   settings);
    for (int i = 0; i < config.records && !dying.Dead();) {
      second = SecondOf(config, i);
      int count = std::min(std::max(config.batch, 1), config.records - i);
      if (count == 1) {
        if (engine->Log(Message(i).c_str())) run.reportedWritten.insert(i);
        ++i;
        continue;
      }
      // As group commit writes the records of several threads queued together.
      std::vector<std::wstring> messages;
      std::vector<const wchar_t*> texts;
      for (int k = 0; k < count; ++k) messages.push_back(Message(i + k));
      for (const std::wstring& message : messages) texts.push_back(message.c_str());
      std::unique_ptr<bool[]> stored(new bool[count]);
      engine->LogBatch(texts.data(), texts.size(), stored.get());
      for (int k = 0; k < count; ++k)
        if (stored[k]) run.reportedWritten.insert(i + k);
      i += count;
    }
    run.calls = dying.calls;
    run.died = dying.Dead();
    if (!run.died) delete engine;  // the whole run went by: it closes as usual
  }

  // The next writer, in the same second.
  holder.reset();
  settings.files = &disk;
  settings.processId = config.kind == Kind::kSibling ? kNextPid : kKilledPid;
  {
    LogFileImpl engine(kLogPath.c_str(), config.systemInfo, config.archiveOnOpen, 0, settings);
    for (int i = 0; i < config.restartRecords; ++i) {
      second += i % 30 == 29 ? 1 : 0;
      if (engine.Log(Message(kRestartFirst + i).c_str())) {
        run.restartWritten.insert(kRestartFirst + i);
      } else {
        run.restartFailed = true;
      }
    }
  }

  for (const auto& [path, bytes] : disk.FilesIn(u"L")) {
    std::wstring name = qktest::WideOf(path);
    std::wstring live;
    if (IsArchiveNoteName(name, &live)) {
      run.noteLeft = true;
      continue;
    }
    // An archive made on opening a log that was empty is empty too.
    bool mayBeEmpty = config.archiveOnOpen != 0 && IsDatedName(name);
    ReadFile(name, bytes, mayBeEmpty, &run);
    if (name == kFileName) run.liveSize = static_cast<int64_t>(bytes.size());
  }
  for (const auto& [name, bytes] : pruned) ReadFile(L"pruned " + name, bytes, true, &run);
  return run;
}

void Check(const Run& run, const std::set<std::wstring>& bannerLines) {
  for (const std::string& problem : run.problems) ADD_FAILURE() << problem;
  for (const std::wstring& line : run.otherLines)
    if (bannerLines.count(line) == 0)
      ADD_FAILURE() << "a line that is neither a record nor the banner's: "
                    << std::string(line.begin(), line.end());
  for (const auto& [number, times] : run.found)
    if (times > 1) {
      ADD_FAILURE() << "record " << number << " is stored " << times << " times";
      break;
    }
  for (int i : run.reportedWritten)
    if (run.found.count(i) == 0) {
      ADD_FAILURE() << "record " << i << " reported written before the kill is lost";
      break;
    }
  EXPECT_FALSE(run.restartFailed) << "a record after the restart was refused";
  for (int i : run.restartWritten)
    if (run.found.count(i) == 0) {
      ADD_FAILURE() << "record " << i << " written after the restart is lost";
      break;
    }
  EXPECT_LE(run.liveSize, kLimit + 256) << "the live file did not rotate back under the limit";
  EXPECT_FALSE(run.noteLeft) << "an archive note outlived a clean close";
}

void Walk(const Config& config) {
  Run whole = RunKilledAt(config, 0);
  ASSERT_FALSE(whole.died);
  ASSERT_GT(whole.calls, 2 * config.records / std::max(config.batch, 1));
  // The banner's lines are whatever a run without a kill writes that is not a record.
  const std::set<std::wstring> bannerLines = whole.otherLines;
  Check(whole, bannerLines);
  if (config.kind == Kind::kProcessLog) {
    for (int i = 0; i < 5; ++i) ASSERT_EQ(whole.found.count(kPreviousFirst + i), 1u);
    // Every opening archives what was there: marks inside archives come from
    // rotations within one second only.
    ASSERT_GT(whole.innerMarks, 0) << "no two rotations within one second";
  }
  for (long n = 1; n <= whole.calls; ++n) {
    SCOPED_TRACE("killed at operation " + std::to_string(n));
    Run run = RunKilledAt(config, n);
    ASSERT_TRUE(run.died);
    Check(run, bannerLines);
    if (::testing::Test::HasFailure()) return;
  }
}

// Fourteen rotations, three of them within one second, more than ten archives.
TEST(LogCrashWalk, AModuleLogKilledAtEveryOperation) {
  Walk({Kind::kLogFile, 0, 0, 560, 300, 420, 150});
}

// The banner (gathered from the system each time) makes every rotation
// dear: a shorter run, four rotations, two or three within one second.
TEST(LogCrashWalk, TheProcessLogKilledAtEveryOperation) {
  Walk({Kind::kProcessLog, 1, 1, 140, 30, 130, 50});
}

// Batches of seven records, so that most rotations fall inside a batch and a
// kill can cut a write that holds several records: whole records stay, the
// cut one goes, none is doubled.
TEST(LogCrashWalk, AModuleLogWritingBatchesKilledAtEveryOperation) {
  Walk({Kind::kLogFile, 0, 0, 560, 300, 420, 150, 7});
}

TEST(LogCrashWalk, APidSiblingKilledAtEveryOperation) {
  Walk({Kind::kSibling, 0, 0, 560, 300, 420, 150});
}

}  // namespace
