// FileEx: a file over the runtime's buffered streams with 64-bit positions,
// opened by UTF-16 path. No lock of its own: the owner serialises access.
//
// A path whose 8-bit form begins with ".iso:" names a file inside a disc
// image: open succeeds without touching the disk, no stream is held, reads and
// writes transfer nothing and size() reports 1.
#pragma once

#include <cstdint>
#include <cstdio>

class FileEx {
 public:
  FileEx() = default;
  virtual ~FileEx();

  FileEx(const FileEx&) = delete;
  FileEx& operator=(const FileEx&) = delete;

  // Closes first. Mode is a stream mode ("rb", "wb", "ab", "wb+", "a+b").
  // On failure prints one line naming the path, the mode and the error.
  virtual bool open(const wchar_t* path, const char* mode);
  virtual void close();
  virtual void flush();
  virtual uint32_t write(const void* buffer, uint32_t count);
  virtual uint32_t read(void* buffer, uint32_t count);
  // File length; the position is left where it was.
  virtual int64_t size();
  // Origin 0 start, 1 current, 2 end. 0 on success.
  virtual int seek(int64_t offset, int origin);
  virtual int64_t tell();
  virtual int reserved() { return 0; }
  virtual int eof();
  virtual FILE* handle() { return stream_; }
  virtual const wchar_t* path() { return pathCopy_; }

 private:
  FILE* stream_ = nullptr;
  wchar_t* pathCopy_ = nullptr;
  int isVirtual_ = 0;
};
