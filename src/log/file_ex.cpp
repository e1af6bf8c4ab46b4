/*
 * Implements FileEx over a FileSystem's File. For a disc-image path, open keeps only a copy of the
 * path and sets the virtual flag. Otherwise it keeps the opened File and the copy. The other
 * operations forward to the File and return zero or failure values when none is held. read sets
 * the end flag on a short read and seek clears it. close frees the File and the path copy and
 * resets both flags, and the destructor calls it.
 */
#include "log/file_ex.h"

#include <windows.h>

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "base/text_convert.h"

namespace {

// Copies the terminator too; the copy is owned by pathCopy_ and freed with delete[] in close.
wchar_t* CopyOf(const wchar_t* text) {
  size_t length = wcslen(text);
  wchar_t* copy = new wchar_t[length + 1];
  wmemcpy(copy, text, length + 1);
  return copy;
}

// ".iso:" at the start of the 8-bit form, in any case, and a "." somewhere.
bool NamesDiscImageFile(const wchar_t* path) {
  // A path without any '.' returns before the 8-bit conversion and is never taken for a disc
  // image.
  if (wcschr(path, L'.') == nullptr) return false;
  char ansi[kConvertBytes];
  const char* text = WideToAnsi(ansi, path, sizeof ansi);
  return _strnicmp(text, ".iso:", 5) == 0;
}

// The runtime's words for the system's reason, as its own fopen would give them.
int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_TOO_MANY_OPEN_FILES:
      return EMFILE;
    default:
      return EINVAL;
  }
}

}  // namespace

FileEx::~FileEx() { close(); }

bool FileEx::open(const wchar_t* path, const char* mode, FileShare share, OpenError* error) {
  close();
  // Set to failure first, so the null-argument return reports kFailed; the other paths overwrite
  // it.
  if (error != nullptr) *error = OpenError::kFailed;
  if (path == nullptr || mode == nullptr) return false;

  if (NamesDiscImageFile(path)) {
    pathCopy_ = CopyOf(path);
    isVirtual_ = 1;
    if (error != nullptr) *error = OpenError::kNone;
    return true;
  }
  isVirtual_ = 0;

  // Cleared so that a failure that sets no system error gives ERROR_SUCCESS, which ErrnoFor maps
  // to EINVAL, instead of an older code.
  SetLastError(ERROR_SUCCESS);
  file_ = files_.Open(ToLayerPath(path), mode, share, error);
  if (file_) {
    pathCopy_ = CopyOf(path);
  } else if (error == nullptr || *error != OpenError::kInUse) {
    // A caller that asked for the reason handles a file held by another writer.
    DWORD why = GetLastError();
    printf("FileEx::open failed [%ls] pMode[%s],err[%s]\n", path, mode, strerror(ErrnoFor(why)));
    fflush(stdout);
  }
  return file_ != nullptr;
}

bool FileEx::close() {
  bool closed = true;
  if (file_) {
    closed = file_->Close();
    file_.reset();
  }
  delete[] pathCopy_;
  pathCopy_ = nullptr;
  isVirtual_ = 0;
  atEnd_ = 0;
  return closed;
}

bool FileEx::flush() { return file_ && file_->Flush(); }

uint32_t FileEx::write(const void* buffer, uint32_t count) {
  if (!file_ || buffer == nullptr) return 0;
  return file_->Write(buffer, count) ? count : 0;
}

uint32_t FileEx::read(void* buffer, uint32_t count) {
  if (!file_ || buffer == nullptr) return 0;
  size_t got = file_->Read(buffer, count);
  // A short read, for example 10 of 16 bytes, marks the end until the next read or seek.
  atEnd_ = got < count ? 1 : 0;
  return static_cast<uint32_t>(got);
}

int64_t FileEx::size() {
  // With the virtual flag set, size is 1, seek succeeds and tell is 0, all without touching the
  // disk.
  if (isVirtual_) return 1;
  if (!file_) return 0;
  return file_->Size();
}

int FileEx::seek(int64_t offset, int origin) {
  if (isVirtual_) return 0;
  if (!file_) return -1;
  atEnd_ = 0;
  return file_->Seek(offset, origin) ? 0 : -1;
}

int64_t FileEx::tell() {
  if (isVirtual_) return 0;
  if (!file_) return -1;
  return file_->Tell();
}

int FileEx::eof() { return file_ ? atEnd_ : 0; }

bool FileEx::truncate(uint64_t length) { return file_ && file_->Truncate(length); }
