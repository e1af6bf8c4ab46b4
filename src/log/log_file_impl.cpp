#include "log/log_file_impl.h"

#include <cwchar>
#include <memory>
#include <new>

#include "log/housekeeping.h"
#include "log/log_format.h"

namespace {

constexpr uint32_t kCopyChunkBytes = 1 << 20;
const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
const wchar_t kLineEnd[] = L"\r\n";

bool FileExists(const wchar_t* path) {
  return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Appends everything from `source`'s start to its end to `target`. True only
// when every byte was read and written and the target flushed cleanly.
bool CopyWhole(FileEx& source, FileEx& target) {
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kCopyChunkBytes]);
  if (!chunk) return false;
  if (source.seek(0, SEEK_SET) != 0) return false;
  for (;;) {
    uint32_t got = source.read(chunk.get(), kCopyChunkBytes);
    if (got > 0 && target.write(chunk.get(), got) != got) return false;
    if (got < kCopyChunkBytes) break;
  }
  if (ferror(source.handle())) return false;
  target.flush();
  return ferror(target.handle()) == 0;
}

}  // namespace

LogFileImpl::LogFileImpl(const wchar_t* path, int systemInfo, int archiveOnOpen,
                         unsigned int crashReportOption) {
  InitializeCriticalSection(&lock_);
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
  file_.close();
  delete[] path_;
  DeleteCriticalSection(&lock_);
}

bool LogFileImpl::Open() {
  if (IsOpen()) return true;
  if (path_ == nullptr) return false;

  std::wstring path(path_);
  CleanUpByDate(path.substr(0, FolderPartLength(path)));

  if (archiveOnOpen_) {
    bool archived = false;
    FileEx archive;
    if (archive.open(ArchiveName(path, LocalTimeNow()).c_str(), "ab")) {
      if (!FileExists(path_)) {
        archived = true;  // no previous log: the archive stays empty
      } else {
        FileEx previous;
        archived = previous.open(path_, "rb") && CopyWhole(previous, archive);
      }
      archive.close();
    }
    if (archived) {
      DeleteFileW(path_);
      file_.open(path_, "wb+");
    } else {
      // The previous content could not be kept elsewhere: go on after it.
      file_.open(path_, "a+b");
    }
  } else {
    file_.open(path_, "a+b");
    if (IsOpen() && file_.size() > kRotationLimit && ArchiveLiveFile()) {
      file_.close();
      DeleteFileW(path_);
      file_.open(path_, "wb+");
    }
  }

  if (!IsOpen()) return false;

  bool wasEmpty = file_.size() == 0;
  file_.seek(0, SEEK_END);
  WriteByteOrderMark();
  if (systemInfo_ && wasEmpty) WriteSystemInfo();
  file_.flush();
  return true;
}

void LogFileImpl::Log(const wchar_t* text) {
  EnterCriticalSection(&lock_);
  try {
    if (text != nullptr) {
      WriteRecord(text);
    } else if (IsOpen()) {
      WriteMemoryStatus();
      file_.flush();
    }
  } catch (...) {
    // A log call never takes its caller down.
  }
  LeaveCriticalSection(&lock_);
}

void LogFileImpl::WriteRecord(const wchar_t* text) {
  if (!IsOpen()) return;

  wchar_t header[kRecordHeaderUnits];
  size_t headerUnits = FormatRecordHeader(header, LocalTimeNow(), GetCurrentThreadId());
  size_t messageUnits = wcsnlen(text, kMessageLimitBytes / sizeof(wchar_t));

  file_.write(header, static_cast<uint32_t>(headerUnits * sizeof(wchar_t)));
  file_.write(text, static_cast<uint32_t>(messageUnits * sizeof(wchar_t)));
  file_.write(kLineEnd, 2 * sizeof(wchar_t));
  file_.flush();

  // After a flush the stream stands at the end of what it wrote: in append
  // mode the end of the file, in a file it rewrote alone the same.
  if (file_.tell() <= kRotationLimit) return;

  PruneArchives(path_);
  if (!ArchiveLiveFile()) {
    file_.seek(0, SEEK_END);  // keep the content; a later record tries again
    return;
  }
  file_.close();
  DeleteFileW(path_);
  if (file_.open(path_, "wb+")) {
    file_.seek(0, SEEK_END);
    WriteByteOrderMark();
    if (systemInfo_) WriteSystemInfo();
    file_.flush();
  }
}

bool LogFileImpl::ArchiveLiveFile() {
  FileEx archive;
  // "ab": a second archive within the same second joins the first one.
  if (!archive.open(ArchiveName(path_, LocalTimeNow()).c_str(), "ab")) return false;
  bool copied = CopyWhole(file_, archive);
  archive.close();
  return copied;
}

void LogFileImpl::WriteByteOrderMark() { file_.write(kByteOrderMark, sizeof kByteOrderMark); }

void LogFileImpl::WriteText(const wchar_t* text) {
  file_.write(text, static_cast<uint32_t>(wcslen(text) * sizeof(wchar_t)));
}
