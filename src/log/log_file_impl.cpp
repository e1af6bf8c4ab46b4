#include "log/log_file_impl.h"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>

#include "log/archive_note.h"
#include "log/archive_recovery.h"
#include "log/housekeeping.h"
#include "log/housekeeping_rules.h"
#include "log/whole_records.h"
#include "port/clock.h"

namespace {

constexpr uint32_t kCopyChunkBytes = 1 << 20;
const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
constexpr size_t kMessageLimitUnits = LogFileImpl::kMessageLimitBytes / sizeof(wchar_t);

// Copies the text up to its terminator or the message limit, in one pass;
// returns the units copied.
size_t CopyMessage(wchar_t* out, const wchar_t* text) {
  size_t n = 0;
  while (n < kMessageLimitUnits && text[n] != L'\0') {
    out[n] = text[n];
    ++n;
  }
  return n;
}

LayerPath Layer(const std::wstring& text) { return ToLayerPath(text.c_str()); }

// Appends the first `length` bytes of `source` to `target`. True only when
// every byte was read and accepted.
bool CopyPrefix(FileEx& source, int64_t length, FileEx& target) {
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kCopyChunkBytes]);
  if (!chunk || source.seek(0, SEEK_SET) != 0) return false;
  for (int64_t left = length; left > 0;) {
    uint32_t step = static_cast<uint32_t>(std::min<int64_t>(left, kCopyChunkBytes));
    if (source.read(chunk.get(), step) != step || target.write(chunk.get(), step) != step)
      return false;
    left -= step;
  }
  return true;
}

}  // namespace

// Room for a record header's time part, then "[<thread id>]  ", at most 2048
// units of message and "\r\n". The writer puts the time right before the body.
struct LogFileImpl::PreparedRecord {
  wchar_t units[kRecordHeaderUnits + kRecordHeaderUnits + kMessageLimitUnits + 2];
  QueuedRecord queued;
};

void LogFileImpl::Prepare(const wchar_t* text, PreparedRecord* prepared) {
  wchar_t* body = prepared->units + kRecordHeaderUnits;
  size_t units = FormatRecordThread(body, CurrentThreadId());
  units += CopyMessage(body + units, text);
  body[units++] = L'\r';
  body[units++] = L'\n';
  prepared->queued.body = body;
  prepared->queued.bodyUnits = units;
}

LogFileImpl::LogFileImpl(const wchar_t* path, int systemInfo, int archiveOnOpen,
                         unsigned int crashReportOption, const LogEngineSettings& settings)
    : file_(settings.files != nullptr ? *settings.files : DefaultFileSystem()),
      files_(settings.files != nullptr ? *settings.files : DefaultFileSystem()),
      rotationLimit_(settings.rotationLimit),
      clock_(settings.clock),
      processId_(settings.processId != 0 ? settings.processId : CurrentProcessId()) {
  if (path == nullptr || path[0] == L'\0') return;
  systemInfo_ = systemInfo;
  archiveOnOpen_ = archiveOnOpen;
  crashReportOption_ = crashReportOption;
  size_t length = wcslen(path);
  path_ = new wchar_t[length + 1];
  wmemcpy(path_, path, length + 1);
  Open();
}

LogFileImpl::~LogFileImpl() {
  // A finished last step needs no note; an unfinished one keeps it for the
  // next opener.
  if (IsOpen() && noteWritten_ && noteResolved_ && !undo_.pending && !dirty_)
    files_.Delete(Layer(ArchiveNotePath(livePath_)));
  file_.close();
  delete[] path_;
}

bool LogFileImpl::OpenLiveFile() {
  std::wstring path(path_);
  size_t folderUnits = FolderPartLength(path);
  std::wstring sibling = SiblingFileName(path.substr(folderUnits), processId_);
  OpenError why = OpenError::kNone;
  livePath_ = path;
  if (!file_.open(path_, "a+b", FileShare::kDenyWrite, &why)) {
    if (why != OpenError::kInUse) return false;
    livePath_ = path.substr(0, folderUnits) + sibling;
    if (!file_.open(livePath_.c_str(), "a+b", FileShare::kDenyWrite)) return false;
  }
  // Whoever holds the log's own name tidies up after processes that ended.
  if (livePath_ == path) ArchiveStaleSiblings(files_, path, Now());
  return true;
}

bool LogFileImpl::Open() {
  if (IsOpen()) return true;
  if (path_ == nullptr) return false;

  std::wstring path(path_);
  CleanUpByDate(files_, path.substr(0, FolderPartLength(path)));
  if (!OpenLiveFile()) return false;

  int64_t size = file_.size();
  if (size < 0) {
    file_.close();
    return false;
  }
  goodSize_ = size;
  dirty_ = false;
  undo_ = PendingUndo();
  nextRotationAt_ = 0;
  noteResolved_ = false;
  noteWritten_ = false;
  needsStart_ = false;
  ResolveArchiveNote();
  // A record the last writer was killed in the middle of goes.
  goodSize_ = WholeRecordsEnd(file_, goodSize_);
  if (goodSize_ != file_.size()) dirty_ = true;

  // Without an archive the previous content stays and the log goes on after it.
  if (noteResolved_ && (archiveOnOpen_ || goodSize_ > rotationLimit_) && ArchiveLiveFile()) {
    goodSize_ = 0;
    dirty_ = true;  // cut to nothing by the repair below
  } else if (goodSize_ > rotationLimit_) {
    nextRotationAt_ = goodSize_ + std::max<int64_t>(rotationLimit_ / 8, 1);
  }
  needsStart_ = true;
  startBanner_ = systemInfo_ != 0 && goodSize_ == 0;
  Repair();  // a failure here is repaired before the first record
  return true;
}

bool LogFileImpl::Reopen() {
  lock_.Enter();
  bool open = false;
  try {
    open = Open();
  } catch (...) {
  }
  lock_.Leave();
  return open;
}

bool LogFileImpl::Log(const wchar_t* text) {
  if (text != nullptr) {
    PreparedRecord record;
    Prepare(text, &record);
    queue_.Submit(&record.queued, *this);
    return record.queued.stored;
  }
  bool stored = false;
  lock_.Enter();
  try {
    if (IsOpen() && Repair()) {
      writeFailed_ = false;
      WriteMemoryStatus(*this);
      int64_t size = -1;
      if (!writeFailed_ && file_.flush()) size = file_.size();
      if (size >= 0) {
        goodSize_ = size;
        stored = true;
      } else {
        dirty_ = true;
        Repair();
      }
    }
  } catch (...) {
    // A log call never takes its caller down.
  }
  lock_.Leave();
  return stored;
}

void LogFileImpl::LogBatch(const wchar_t* const* texts, size_t count, bool* stored) {
  if (texts == nullptr || stored == nullptr) return;
  std::unique_ptr<PreparedRecord[]> records(new (std::nothrow) PreparedRecord[count]);
  if (!records) {
    for (size_t i = 0; i < count; ++i) stored[i] = false;
    return;
  }
  QueuedRecord* first = nullptr;
  QueuedRecord** tail = &first;
  for (size_t i = 0; i < count; ++i) {
    stored[i] = false;
    if (texts[i] == nullptr) continue;
    Prepare(texts[i], &records[i]);
    *tail = &records[i].queued;
    tail = &records[i].queued.next;
  }
  WriteBatch(first);
  for (size_t i = 0; i < count; ++i) stored[i] = texts[i] != nullptr && records[i].queued.stored;
}

void LogFileImpl::WriteBatch(QueuedRecord* first) {
  lock_.Enter();
  try {
    WriteRecords(first);
  } catch (...) {
    // A log call never takes its caller down; what was not stored says so.
  }
  lock_.Leave();
}

bool LogFileImpl::TryLog(const wchar_t* text, ThreadId holder, unsigned long waitMs) {
  if (text == nullptr) return false;
  const uint64_t deadline = MonotonicMilliseconds() + waitMs;
  while (!lock_.TryEnter()) {
    // A stale holder only costs the wait.
    if (lock_.HeldBy(holder)) return false;
    if (MonotonicMilliseconds() >= deadline) return false;
    SleepMilliseconds(1);
  }
  bool stored = false;
  try {
    stored = WriteRecord(text);
  } catch (...) {
  }
  lock_.Leave();
  return stored;
}

bool LogFileImpl::WriteRecord(const wchar_t* text) {
  PreparedRecord record;
  Prepare(text, &record);
  WriteRecords(&record.queued);
  return record.queued.stored;
}

void LogFileImpl::WriteRecords(QueuedRecord* first) {
  for (QueuedRecord* queued = first; queued != nullptr; queued = queued->next) queued->stored = false;
  if (first == nullptr) return;
  // Every record of the batch carries the time of this one clock reading.
  wchar_t time[kRecordHeaderUnits];
  size_t timeUnits = timeText_.Format(time, Now());

  for (QueuedRecord* group = first; group != nullptr;) {
    if (!IsOpen() || !Repair()) return;
    // Into the file's buffer up to the record that crosses the rotation limit;
    // one write of each record, so none reaches the file torn unless the
    // write itself fails, and then the file is cut back below.
    int64_t size = goodSize_;
    bool written = true;
    QueuedRecord* end = group;
    while (end != nullptr) {
      wchar_t* record = end->body - timeUnits;
      wmemcpy(record, time, timeUnits);
      uint32_t bytes = static_cast<uint32_t>((timeUnits + end->bodyUnits) * sizeof(wchar_t));
      written = written && file_.write(record, bytes) == bytes;
      size += bytes;
      end = end->next;
      if (size > rotationLimit_ && size >= nextRotationAt_) break;
    }
    if (!written || !file_.flush()) {
      dirty_ = true;
      Repair();  // cut the torn records off now if the file lets us
      group = end;
      continue;
    }
    goodSize_ = size;
    for (QueuedRecord* stored = group; stored != end; stored = stored->next) stored->stored = true;
    group = end;
    if (goodSize_ > rotationLimit_ && goodSize_ >= nextRotationAt_) {
      Rotate();
      // The records after a rotation are no older than its archive.
      timeUnits = timeText_.Format(time, Now());
    }
  }
}

bool LogFileImpl::ResolveArchiveNote() {
  switch (RecoverArchiveStep(files_, file_, livePath_)) {
    case ArchiveRecovery::kUnresolved:
      return false;
    case ArchiveRecovery::kLiveEmptied:
      // Its records are in the archive: the file starts anew.
      goodSize_ = 0;
      needsStart_ = true;
      startBanner_ = systemInfo_ != 0;
      break;
    case ArchiveRecovery::kNothing:
    case ArchiveRecovery::kArchiveCut:
      break;
  }
  noteResolved_ = true;
  return true;
}

bool LogFileImpl::Repair() {
  if (!noteResolved_ && !ResolveArchiveNote()) return false;
  if (undo_.pending) TryUndoArchive();
  if (dirty_) {
    if (!file_.truncate(static_cast<uint64_t>(goodSize_))) return false;
    dirty_ = false;
  }
  return !needsStart_ || StartFile();
}

bool LogFileImpl::StartFile() {
  writeFailed_ = false;
  if (file_.seek(0, SEEK_END) != 0) writeFailed_ = true;
  WriteByteOrderMark();
  if (startBanner_) WriteSystemInfo(*this);
  int64_t size = -1;
  if (!writeFailed_ && file_.flush()) size = file_.size();
  if (size < 0) {
    dirty_ = true;  // cut back to goodSize_ and start again before the next record
    return false;
  }
  goodSize_ = size;
  needsStart_ = false;
  return true;
}

void LogFileImpl::Rotate() {
  // An archive still to be put back could take the next attempt's bytes with it.
  if (undo_.pending) TryUndoArchive();
  if (!undo_.pending) {
    PruneArchives(files_, livePath_);
    if (ArchiveLiveFile()) {
      nextRotationAt_ = 0;
      ResetLiveFile();
      return;
    }
  }
  nextRotationAt_ = goodSize_ + std::max<int64_t>(rotationLimit_ / 8, 1);
}

void LogFileImpl::ResetLiveFile() {
  goodSize_ = 0;
  dirty_ = true;
  needsStart_ = true;
  startBanner_ = systemInfo_ != 0;
  Repair();
}

bool LogFileImpl::ArchiveLiveFile() {
  std::wstring name = ArchiveName(livePath_, Now());
  bool existed = false;
  if (!files_.Exists(Layer(name), &existed)) return false;
  FileEx archive(files_);
  // "ab": a second archive within the same second joins the first one.
  int64_t before = 0;
  if (existed && (!archive.open(name.c_str(), "ab") || (before = archive.size()) < 0)) return false;
  // Before the archive changes, what the step is about to do, for the next
  // opener should this writer be killed before the step is done.
  ArchiveNote note;
  note.archiveFileName = name.substr(FolderPartLength(name));
  note.sizeBefore = before;
  note.length = goodSize_;
  note.created = !existed;
  if (!WriteArchiveNote(files_, ArchiveNotePath(livePath_), note)) return false;
  noteWritten_ = true;
  if (!existed && !archive.open(name.c_str(), "ab")) return false;
  bool copied = CopyPrefix(file_, goodSize_, archive) && archive.flush();
  copied = archive.close() && copied;
  if (!copied) {
    undo_.pending = true;
    undo_.path = name;
    undo_.created = !existed;
    undo_.sizeBefore = before;
    TryUndoArchive();
  }
  return copied;
}

void LogFileImpl::TryUndoArchive() {
  if (undo_.sizeBefore < 0) {
    // The joined archive's size was never known, so nothing was written to it.
    undo_.pending = false;
    return;
  }
  LayerPath path = Layer(undo_.path);
  bool undone = false;
  if (undo_.created) {
    bool exists = true;
    undone = files_.Delete(path) || (files_.Exists(path, &exists) && !exists);
  } else {
    FileEx archive(files_);
    undone = archive.open(undo_.path.c_str(), "r+b") &&
             archive.truncate(static_cast<uint64_t>(undo_.sizeBefore));
    undone = archive.close() && undone;
  }
  if (undone) undo_.pending = false;
}

void LogFileImpl::WriteByteOrderMark() {
  if (file_.write(kByteOrderMark, sizeof kByteOrderMark) != sizeof kByteOrderMark)
    writeFailed_ = true;
}

void LogFileImpl::WriteText(const wchar_t* text) {
  uint32_t bytes = static_cast<uint32_t>(wcslen(text) * sizeof(wchar_t));
  if (file_.write(text, bytes) != bytes) writeFailed_ = true;
}
