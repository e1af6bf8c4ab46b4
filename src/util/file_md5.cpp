#include "util/file_md5.h"

#include <windows.h>

#include <cstring>
#include <memory>
#include <new>

#include "base/text_convert.h"
#include "base/wide_string.h"
#include "qk_util.h"
#include "util/md5_checksum.h"

namespace {

bool ReadFromFile(void* handle, void* buffer, uint32_t capacity, uint32_t* got) {
  DWORD read = 0;
  BOOL ok = ReadFile(static_cast<HANDLE>(handle), buffer, capacity, &read, nullptr);
  *got = read;
  return ok != FALSE;
}

file_md5::ReadFunction g_read = ReadFromFile;

char g_lastText[64];  // GetFileMD5Ex's answer

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

}  // namespace

void file_md5::SetReadFunction(ReadFunction read) { g_read = read ? read : ReadFromFile; }

namespace {

// The digest of the file at a UTF-16 path; the common end of both path forms.
int DigestFile(const wchar_t* path, char* out) {
  if (path[0] == L'\0') return 0;
  // Other handles may read the file meanwhile, none may write it.
  FileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.valid()) return 0;
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[file_md5::kReadBytes + 1]);
  if (!buffer) return 0;

  CMD5Checksum md5;
  for (;;) {
    uint32_t got = 0;
    // A failed read must not pass off the digest of a prefix as the file's.
    if (!g_read(file.get(), buffer.get(), file_md5::kReadBytes, &got)) return 0;
    if (got == 0) break;
    md5.Update(buffer.get(), got);
  }
  md5.FinalText(out);
  return 1;
}

// Both Ex forms answer in the one shared buffer.
char* KeepLastDigest(int ok, const char* text) {
  if (ok)
    memcpy(g_lastText, text, CMD5Checksum::kTextBytes);
  else
    g_lastText[0] = '\0';
  return g_lastText;
}

}  // namespace

int GetFileMD5(const char* path, char* out) {
  if (path == nullptr || out == nullptr) return 0;
  // A path the conversion would cut could name another file: refuse it.
  if (strnlen(path, kConvertUnits) >= static_cast<size_t>(kConvertUnits)) return 0;
  wchar_t widePath[kConvertUnits];
  widePath[0] = L'\0';
  return DigestFile(AnsiToWide(widePath, path, kConvertUnits), out);
}

int GetFileMD5W(const QKWChar* path, char* out) {
  if (path == nullptr || out == nullptr) return 0;
  return DigestFile(AsWide(path), out);
}

char* GetFileMD5Ex(const char* path) {
  char text[CMD5Checksum::kTextBytes];
  return KeepLastDigest(GetFileMD5(path, text), text);
}

char* GetFileMD5ExW(const QKWChar* path) {
  char text[CMD5Checksum::kTextBytes];
  return KeepLastDigest(GetFileMD5W(path, text), text);
}
