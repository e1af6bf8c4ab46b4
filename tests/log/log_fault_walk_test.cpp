// The log engine under failing file operations: a scripted run (open, many
// records, rotations, two of them within one second, more than ten archives,
// an archive name blocked by a folder) on an in-memory folder, failing every
// operation in turn (once, or from there on) and filling the disk at every
// size. Afterwards: every record the engine reported as written is found
// exactly once and whole, records it reported as failed are nowhere, archives
// go only through the ten-archive rule, no NUL units, and once the files work
// again the engine logs and rotates by itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <set>
#include <string>

#include "log/housekeeping_rules.h"
#include "log/log_file_impl.h"
#include "log_test_util.h"
#include "support/fault_file_system.h"
#include "support/log_text.h"
#include "support/memory_file_system.h"

namespace {

using qktest::FaultFileSystem;
using qktest::FaultMode;
using qktest::MemoryFileSystem;

constexpr int64_t kLimit = 4096;  // small, so that a short run rotates often
constexpr int kRecords = 700;
constexpr int kRecoveryRecords = 120;
const std::wstring kFolder = L"L";
const std::wstring kLogPath = L"L\\Log.txt";
const std::wstring kFileName = L"Log.txt";
constexpr int kBlockedSecond = 3;  // a folder holds this second's archive name

LogTime At(int seconds) { return qktest::TodayAt(seconds); }

// The second of record i: thirty records a second, except that records 300
// to 419 all fall within one second, which sees several rotations.
int SecondOf(int i) {
  if (i < 300) return i / 30;
  if (i < 420) return 10;
  return 11 + (i - 420) / 30;
}

std::wstring Message(int i) { return L"R" + std::to_wstring(i) + L"|abcdefghij|"; }

std::wstring Wide(const LayerPath& text) { return qktest::WideOf(text); }

struct Outcome {
  std::set<int> stored, failed;
  bool recoveredAll = true;     // every record after the faults was stored
  long calls = 0;               // counted operations of the scripted part
  int prunedLegally = 0;
  int joins = 0;                // archive attempts on a name an earlier one used
  std::vector<std::string> problems;
  std::map<int, int> found;     // record number -> times found
  int archives = 0;             // archive files of the log at the end
  int64_t liveSize = 0;
};

struct Fault {
  FaultMode mode = FaultMode::kNone;
  long n = 0;
  uint64_t capacity = UINT64_MAX;
};

// Counts the records of one file into `found`; reports anything that is not
// a whole record.
void ReadRecords(const std::wstring& name, const MemoryFileSystem::Bytes& bytes, Outcome* out) {
  if (bytes.size() % 2 != 0) out->problems.push_back("odd length: " + std::to_string(bytes.size()));
  std::wstring text = qktest::LogUnits(bytes);
  if (text.find(L'\0') != std::wstring::npos) out->problems.push_back("a NUL unit");
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L"\r\n", start);
    std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    start = end == std::wstring::npos ? text.size() : end + 2;
    line.erase(std::remove(line.begin(), line.end(), L'\xFEFF'), line.end());
    if (line.empty() && end != std::wstring::npos) {
      out->problems.push_back("an empty line");
      continue;
    }
    if (line.empty()) continue;
    size_t close = line.find(L"]  ");
    std::wstring message = close == std::wstring::npos ? L"" : line.substr(close + 3);
    int number = -1;
    if (line[0] == L'#' && end != std::wstring::npos && message.size() > 1 && message[0] == L'R') {
      number = _wtoi(message.c_str() + 1);
      if (message != Message(number)) number = -1;
    }
    if (number < 0) {
      out->problems.push_back("a torn line in " + std::string(name.begin(), name.end()));
      continue;
    }
    ++out->found[number];
  }
}

Outcome RunScript(const Fault& fault) {
  Outcome out;
  MemoryFileSystem disk;
  disk.CreateFolder(u"L");
  disk.CreateFolder(ToLayerPath(ArchiveName(kLogPath, At(kBlockedSecond)).c_str()));  // no archive there
  std::vector<MemoryFileSystem::Bytes> pruned;
  disk.onDelete = [&](const LayerPath& path, const MemoryFileSystem::Bytes& bytes) {
    std::wstring name = Wide(path).substr(kFolder.size() + 1);
    if (!IsArchiveOf(name, kFileName)) return;
    int newer = 0;
    for (const auto& [other, unused] : disk.FilesIn(u"L"))
      if (IsArchiveOf(Wide(other), kFileName) && Wide(other) > name) ++newer;
    // Only what the ten-archive rule deletes counts as legitimately gone.
    if (newer >= static_cast<int>(kArchiveLimit)) {
      pruned.push_back(bytes);
      ++out.prunedLegally;
    }
  };
  FaultFileSystem files(disk);
  std::set<LayerPath> archiveNames;
  const LayerPath blocked = ToLayerPath(ArchiveName(kLogPath, At(kBlockedSecond)).c_str());
  files.observer = [&](const qktest::FaultCall& call) {
    if (call.kind == qktest::FaultCall::kOpen && std::string(call.mode) == "ab" && !call.failed &&
        call.path != blocked && !archiveNames.insert(call.path).second)
      ++out.joins;
  };
  files.Arm(fault.mode, fault.n);
  disk.SetCapacity(fault.capacity);

  int second = 0;
  LogEngineSettings settings;
  settings.files = &files;
  settings.rotationLimit = kLimit;
  settings.clock = [&second] { return At(second); };
  settings.processId = 7;
  {
    LogFileImpl engine(kLogPath.c_str(), 0, 0, 0, settings);
    for (int i = 0; i < kRecords; ++i) {
      second = SecondOf(i);
      (engine.Log(Message(i).c_str()) ? out.stored : out.failed).insert(i);
    }
    out.calls = files.calls;
    files.Disarm();
    disk.SetCapacity(UINT64_MAX);
    if (!engine.IsOpen()) engine.Open();
    for (int i = kRecords; i < kRecords + kRecoveryRecords; ++i) {
      second = 40 + (i - kRecords) / 30;
      if (engine.Log(Message(i).c_str())) {
        out.stored.insert(i);
      } else {
        out.failed.insert(i);
        out.recoveredAll = false;
      }
    }
  }
  for (const auto& [name, bytes] : disk.FilesIn(u"L")) {
    ReadRecords(Wide(name), bytes, &out);
    if (IsArchiveOf(Wide(name), kFileName)) ++out.archives;
    if (Wide(name) == kFileName) out.liveSize = static_cast<int64_t>(bytes.size());
  }
  for (const auto& bytes : pruned) ReadRecords(L"pruned archive", bytes, &out);
  return out;
}

// What must hold after any run.
void CheckOutcome(const Outcome& out) {
  for (const std::string& problem : out.problems) ADD_FAILURE() << problem;
  for (int i : out.stored) {
    auto it = out.found.find(i);
    int times = it == out.found.end() ? 0 : it->second;
    if (times != 1) {
      ADD_FAILURE() << "record " << i << " reported written is found " << times << " times";
      break;
    }
  }
  for (int i : out.failed) {
    if (out.found.count(i) > 0) {
      ADD_FAILURE() << "record " << i << " reported failed is in a file";
      break;
    }
  }
  EXPECT_TRUE(out.recoveredAll) << "the engine did not recover once the files worked again";
  // Rotation works again: the live file is back under the limit plus the
  // growth a blocked rotation waits for.
  EXPECT_LE(out.liveSize, kLimit + kLimit / 8 + 256);
}

TEST(LogFaultWalk, TheCleanRunRotatesJoinsAndPrunes) {
  Outcome clean = RunScript(Fault{});
  CheckOutcome(clean);
  EXPECT_EQ(clean.stored.size(), static_cast<size_t>(kRecords + kRecoveryRecords));
  EXPECT_GT(clean.prunedLegally, 0);
  EXPECT_GT(clean.joins, 0) << "no two rotations within one second";
  EXPECT_GE(clean.archives, 10);
  EXPECT_LE(clean.archives, 11);
}

void Walk(FaultMode mode) {
  const long total = RunScript(Fault{}).calls;
  ASSERT_GT(total, 1000);
  int failedRecords = 0;
  for (long n = 1; n <= total + 1; ++n) {
    SCOPED_TRACE("failing operation " + std::to_string(n));
    Outcome out = RunScript(Fault{mode, n});
    failedRecords += static_cast<int>(out.failed.size());
    CheckOutcome(out);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(failedRecords, 0) << "no fault ever reached a record";
}

TEST(LogFaultWalk, EachOperationFailingOnce) { Walk(FaultMode::kOnce); }

TEST(LogFaultWalk, EveryOperationFailingFromEachPointOn) { Walk(FaultMode::kFromN); }

TEST(LogFaultWalk, TheDiskFullAtEverySize) {
  int failedRecords = 0;
  for (uint64_t capacity = 0; capacity < 64 * 1024; capacity += 37) {
    SCOPED_TRACE("disk of " + std::to_string(capacity) + " bytes");
    Outcome out = RunScript(Fault{FaultMode::kNone, 0, capacity});
    failedRecords += static_cast<int>(out.failed.size());
    CheckOutcome(out);
    if (::testing::Test::HasFailure()) return;
  }
  EXPECT_GT(failedRecords, 0);
}

}  // namespace
