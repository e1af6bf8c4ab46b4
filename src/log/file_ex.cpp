#include "log/file_ex.h"

#include <cerrno>
#include <cstring>
#include <cwchar>

#include "log/text_convert.h"

namespace {

wchar_t* CopyOf(const wchar_t* text) {
  size_t length = wcslen(text);
  wchar_t* copy = new wchar_t[length + 1];
  wmemcpy(copy, text, length + 1);
  return copy;
}

// ".iso:" at the start of the 8-bit form, in any case, and a "." somewhere.
bool NamesDiscImageFile(const wchar_t* path) {
  if (wcschr(path, L'.') == nullptr) return false;
  char ansi[kConvertBytes];
  const char* text = WideToAnsi(ansi, path, sizeof ansi);
  return _strnicmp(text, ".iso:", 5) == 0;
}

}  // namespace

FileEx::~FileEx() { close(); }

bool FileEx::open(const wchar_t* path, const char* mode) {
  close();
  if (path == nullptr || mode == nullptr) return false;

  if (NamesDiscImageFile(path)) {
    pathCopy_ = CopyOf(path);
    isVirtual_ = 1;
    return true;
  }
  isVirtual_ = 0;

  wchar_t wideMode[16];
  AnsiToWide(wideMode, mode, 16);
  stream_ = _wfopen(path, wideMode);
  if (stream_ != nullptr) {
    pathCopy_ = CopyOf(path);
  } else {
    printf("FileEx::open failed [%ls] pMode[%s],err[%s]\n", path, mode, strerror(errno));
    fflush(stdout);
  }
  return stream_ != nullptr;
}

void FileEx::close() {
  if (stream_ != nullptr) {
    fclose(stream_);
    stream_ = nullptr;
  }
  delete[] pathCopy_;
  pathCopy_ = nullptr;
  isVirtual_ = 0;
}

void FileEx::flush() {
  if (stream_ != nullptr) fflush(stream_);
}

uint32_t FileEx::write(const void* buffer, uint32_t count) {
  if (stream_ == nullptr || buffer == nullptr) return 0;
  return static_cast<uint32_t>(fwrite(buffer, 1, count, stream_));
}

uint32_t FileEx::read(void* buffer, uint32_t count) {
  if (stream_ == nullptr || buffer == nullptr) return 0;
  return static_cast<uint32_t>(fread(buffer, 1, count, stream_));
}

int64_t FileEx::size() {
  if (isVirtual_) return 1;
  if (stream_ == nullptr) return 0;
  int64_t position = _ftelli64(stream_);
  _fseeki64(stream_, 0, SEEK_END);
  int64_t length = _ftelli64(stream_);
  _fseeki64(stream_, position, SEEK_SET);
  return length;
}

int FileEx::seek(int64_t offset, int origin) {
  if (isVirtual_) return 0;
  if (stream_ == nullptr) return -1;
  return _fseeki64(stream_, offset, origin);
}

int64_t FileEx::tell() {
  if (isVirtual_) return 0;
  if (stream_ == nullptr) return -1;
  return _ftelli64(stream_);
}

int FileEx::eof() { return stream_ != nullptr ? feof(stream_) : 0; }
