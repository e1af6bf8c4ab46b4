// FileEx: a file with 64-bit positions, opened by UTF-16 path, over the
// library's file layer (fileio/file_system.h). No lock of its own: the owner
// serialises access.
//
// A path whose 8-bit form begins with ".iso:" names a file inside a disc
// image: open succeeds without touching the disk, no file is held, reads and
// writes transfer nothing and size() reports 1.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "fileio/file_system.h"

class FileEx {
 public:
  // `files`: where the operations go; it must outlive this object.
  explicit FileEx(FileSystem& files = DefaultFileSystem()) : files_(files) {}
  virtual ~FileEx();

  FileEx(const FileEx&) = delete;
  FileEx& operator=(const FileEx&) = delete;

  // Closes first. Mode is a stream mode ("rb", "wb", "ab", "wb+", "a+b").
  // On failure prints one line naming the path, the mode and the error;
  // `error` (optional) tells a file held by another writer from other causes,
  // and a caller that passes it gets no line for a file held elsewhere.
  virtual bool open(const wchar_t* path, const char* mode,
                    FileShare share = FileShare::kReadWrite, OpenError* error = nullptr);
  // Releases the file; false when buffered data could not be written.
  virtual bool close();
  // True when everything written so far reached the system.
  virtual bool flush();
  virtual uint32_t write(const void* buffer, uint32_t count);
  virtual uint32_t read(void* buffer, uint32_t count);
  // File length; the position is left where it was. -1 when it cannot be had.
  virtual int64_t size();
  // Origin 0 start, 1 current, 2 end. 0 on success.
  virtual int seek(int64_t offset, int origin);
  virtual int64_t tell();
  virtual int reserved() { return 0; }
  virtual int eof();
  // The open file, or null; a FileEx counts as open exactly when this is not null.
  virtual File* handle() { return file_.get(); }
  virtual const wchar_t* path() { return pathCopy_; }
  // Cuts (or extends) the file to `length` bytes; the position goes to the new end.
  bool truncate(uint64_t length);

 private:
  FileSystem& files_;
  std::unique_ptr<File> file_;
  wchar_t* pathCopy_ = nullptr;
  int isVirtual_ = 0;
  int atEnd_ = 0;
};

// The layer's path for a UTF-16 path of the library.
inline LayerPath ToLayerPath(const wchar_t* path) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide text is UTF-16 here");
  return path == nullptr ? LayerPath() : LayerPath(reinterpret_cast<const char16_t*>(path));
}
