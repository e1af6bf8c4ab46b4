#include "readers/triage/upload_crashes.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <optional>

#include "readers/dump/system_text.h"
#include "readers/join/dump_log_join.h"
#include "readers/log/log_flood.h"
#include "readers/log/log_folder.h"
#include "readers/log/log_reader.h"
#include "readers/pipeline/process_dump.h"
#include "readers/report/report_model.h"
#include "readers/triage/crash_signature.h"
#include "readers/triage/upload.h"

namespace fs = std::filesystem;

namespace {

// A log file is streamed; this only bounds the time spent on a huge one.
constexpr uint64_t kMaxLogFileBytes = uint64_t{1} << 30;

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Folder(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string FileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The logs of one folder of the upload, as GroupLogFiles sees them, with the
// index of each file among the upload's entries.
struct FolderLogs {
  std::vector<LogFiles> logs;
  std::map<std::string, size_t> indexOf;  // generic path -> entry index
};

FolderLogs FindFolderLogs(Upload* upload, const std::string& folder) {
  FolderLogs found;
  std::vector<LogFolderEntry> entries;
  const std::vector<UploadEntry>& all = upload->entries();
  for (size_t i = 0; i < all.size(); ++i) {
    if (Folder(all[i].path) != folder) continue;
    std::string name = FileName(all[i].path);
    bool candidate = name.size() >= 4 && Lower(name.substr(name.size() - 4)) == ".txt";
    // Only .txt files can be logs; reading the head of every file would cost
    // a zip entry's inflation each.
    std::string head = candidate && all[i].size >= 2 ? upload->Head(i, 2) : std::string();
    entries.push_back({name, all[i].size == 0, head == "\xFF\xFE"});
    found.indexOf[(fs::u8path(folder) / name).generic_u8string()] = i;
  }
  found.logs = GroupLogFiles(fs::u8path(folder), entries);
  return found;
}

// Streams every file of a log through `reader`, in time order; false with
// *error at the first file that cannot be read (the rest is still read).
bool ReadLog(Upload* upload, const FolderLogs& folder, const LogFiles& log, LogReader* reader, uint64_t* bytes,
             std::string* error) {
  bool whole = true;
  for (const fs::path& path : log.InTimeOrder()) {
    auto it = folder.indexOf.find(path.generic_u8string());
    if (it == folder.indexOf.end()) continue;
    std::string why;
    bool read = upload->Read(it->second, kMaxLogFileBytes, [&](const uint8_t* data, size_t size) {
      reader->Feed(data, size);
      *bytes += size;
    }, &why);
    reader->Finish();
    if (!read && whole) {
      *error = path.generic_u8string() + ": " + why;
      whole = false;
    }
  }
  return whole;
}

// What one pass over a log keeps of the process's part the finder chooses:
// its first banner and its faulting thread's last records. The finder says
// where the part begins only once its start record is seen, and the banner
// just before that record belongs to it, so the last banner before the part
// is kept until then.
class SegmentCollector {
 public:
  SegmentCollector(const std::string& startTime, std::set<int64_t> threads, uint32_t faultThread)
      : finder_(startTime, std::move(threads)), faultThread_(faultThread) {}

  void Add(const LogEntry& entry) {
    if (entry.kind != LogEntryKind::Record && entry.kind != LogEntryKind::Banner) return;
    const size_t index = count_++;
    finder_.Add(entry);
    LogSegment segment = finder_.Segment();
    // Found and still open: the part ends at the entries read so far.
    const bool inside = segment.end > 0 && segment.end == count_ && index >= segment.begin;
    if (entry.kind == LogEntryKind::Banner) {
      if (segment.end == 0) {
        before_ = {index, entry.text};
      } else if (inside && !firstInside_) {
        firstInside_ = Banner{index, entry.text};
      }
      return;
    }
    if (inside && entry.thread == static_cast<int64_t>(faultThread_)) {
      last_.push_back(MaskRecordText(RecordMessage(entry)));
      if (last_.size() > kCrashLastRecords) last_.pop_front();
    }
  }

  LogSegment Segment() const { return finder_.Segment(); }

  // The part's first banner; empty without one.
  std::string BannerText() const {
    LogSegment segment = finder_.Segment();
    if (!before_.text.empty() && before_.index >= segment.begin && before_.index < segment.end) return before_.text;
    return firstInside_ ? firstInside_->text : std::string();
  }
  std::vector<std::string> LastRecords() const { return {last_.begin(), last_.end()}; }

 private:
  struct Banner {
    size_t index = 0;
    std::string text;
  };
  ProcessSegmentFinder finder_;
  uint32_t faultThread_;
  size_t count_ = 0;
  Banner before_;
  std::optional<Banner> firstInside_;
  std::deque<std::string> last_;
};

// The log of a dump's process among the files of its folder in the upload:
// one pass over each log there; the log whose part holds the most records of
// the dump's threads is the process's. Only the machine facts of its banner
// and the faulting thread's last records are kept.
class UploadLogJoin : public DumpLogSource {
 public:
  UploadLogJoin(Upload* upload, std::string dumpPath, CrashRecord* crash, uint64_t* bytes)
      : upload_(upload), dumpPath_(std::move(dumpPath)), crash_(crash), bytes_(bytes) {}

  // A log read in part still gives what was read; the upload is not skipped.
  void Join(const DumpFile& file, const DumpAnalysis&, ReadProblems*) override {
    const uint32_t faultThread = file.dump.exception->threadId;
    FolderLogs folder = FindFolderLogs(upload_, Folder(dumpPath_));
    std::set<int64_t> threads = DumpThreads(file.dump, faultThread);
    std::optional<SegmentCollector> best;
    std::string error;
    for (const LogFiles& log : folder.logs) {
      SegmentCollector collector(file.name.startTime, threads, faultThread);
      LogReader reader([&collector](const LogEntry& entry) { collector.Add(entry); });
      ReadLog(upload_, folder, log, &reader, bytes_, &error);
      if (collector.Segment().matches > (best ? best->Segment().matches : 0))
        best = std::move(collector);
    }
    if (!best) return;
    std::string banner = best->BannerText();
    if (!banner.empty()) {
      std::vector<BannerFact> facts;
      for (const BannerLine& line : ParseBannerLines(banner))
        facts.push_back({line.first, line.second});
      crash_->machine = MachineFromBanner(facts);
    }
    crash_->lastRecords = best->LastRecords();
  }

 private:
  Upload* upload_;
  std::string dumpPath_;
  CrashRecord* crash_;
  uint64_t* bytes_;
};

std::vector<SignatureFrame> FaultingFrames(const DumpAnalysis& analysis) {
  std::vector<SignatureFrame> frames;
  if (analysis.crashingThread < 0) return frames;
  for (const FrameReport& frame : analysis.threads[static_cast<size_t>(analysis.crashingThread)].frames)
    frames.push_back({frame.module, frame.function, frame.moduleOffset, frame.frame.pc});
  return frames;
}

void ReadModuleVersions(const minidump::Minidump& dump, CrashRecord* crash) {
  for (const minidump::Module& module : dump.modules) {
    std::string name = module.FileName();
    std::string lower = Lower(name);
    if (crash->editor.empty() && lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0) {
      crash->editor = name;
      crash->editorVersion = ModuleVersion(module);
    } else if (lower == "qk_log.dll" && crash->qklogVersion.empty()) {
      crash->qklogVersion = ModuleVersion(module);
    }
  }
}

}  // namespace

UploadCrashes ReadUploadCrashes(const fs::path& path, const std::string& name,
                                const std::vector<fs::path>& moduleFolders,
                                const std::vector<fs::path>& symbolStores,
                                const SignatureRules& rules) {
  UploadCrashes result;
  std::string problem;
  std::unique_ptr<Upload> upload = OpenUpload(path, &problem);
  if (!upload) {
    result.problems.push_back({name, "", problem});
    return result;
  }
  ModuleFiles modules(moduleFolders, symbolStores);
  const std::vector<UploadEntry>& entries = upload->entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& dumpPath = entries[i].path;
    if (!IsDumpFileName(fs::u8path(FileName(dumpPath)))) continue;
    auto skip = [&](const std::string& why) { result.problems.push_back({name, dumpPath, why}); };
    DumpFile file;
    file.bytes.reserve(static_cast<size_t>(std::min(entries[i].size, kTriageMaxDumpBytes)));
    std::string error;
    bool read = upload->Read(i, kTriageMaxDumpBytes, [&file](const uint8_t* data, size_t size) {
      file.bytes.insert(file.bytes.end(), data, data + size);
    }, &error);
    result.bytesRead += file.bytes.size();
    if (!read) {
      skip(error);
      continue;
    }
    ParseDumpFile(FileName(dumpPath), &file);
    if (!file.dump.valid || !file.dump.problems.empty()) {
      skip("damaged dump: " + (file.dump.problems.empty() ? std::string("not a minidump") : file.dump.problems[0]));
      continue;
    }
    if (!file.dump.exception) {
      skip("the dump holds no exception");
      continue;
    }
    CrashRecord crash;
    UploadLogJoin logs(upload.get(), dumpPath, &crash, &result.bytesRead);
    ProcessedDump processed = ProcessDump(file, &modules, false, &logs);
    const minidump::Exception& exception = *file.dump.exception;
    CrashSignature signature =
        MakeCrashSignature(FaultingFrames(processed.analysis), true, exception.code, rules);
    crash.upload = name;
    crash.dump = dumpPath;
    crash.signature = signature.signature;
    crash.protoSignature = signature.protoSignature;
    crash.exception = DescribeDumpFault(file.dump).what;
    ReadModuleVersions(file.dump, &crash);
    crash.dumpTime = UtcTimeText(file.dump.timeStamp);
    if (file.dump.system) crash.osVersion = OsVersion(*file.dump.system);
    result.crashes.push_back(std::move(crash));
  }
  return result;
}
