// The one file layer of the library: every file and folder operation goes
// through a FileSystem, so that tests can put a fault-injecting or in-memory
// one in its place. The product uses DefaultFileSystem(): Win32 calls on
// Windows, POSIX calls in the native build of the portable core.
//
// Paths are UTF-16 on every platform (LayerPath). The Windows implementation
// hands them to the wide APIs; the POSIX one converts them to UTF-8. Either
// "\" or "/" separates folders.
//
// Failures are results, never exceptions. A File keeps no error state: a call
// that fails leaves the next one free to succeed once the cause is gone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using LayerPath = std::u16string;

// Who else may open a file while this handle holds it.
enum class FileShare {
  kReadWrite,  // other readers and writers too (what the C runtime's fopen allows)
  kDenyWrite,  // other readers only; an open for writing elsewhere is refused
};

enum class OpenError {
  kNone,
  kInUse,   // refused because another handle holds the file (sharing violation)
  kFailed,  // any other reason
};

struct FolderEntry {
  LayerPath name;
  bool isFolder;
};

// An open file. Writes may be buffered until Flush, Seek, Read, Truncate or
// Close. Destroying a File closes it (buffered data is written if it can be).
class File {
 public:
  virtual ~File() = default;

  // Bytes read: fewer than count at the end of the file or on an error.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // True when all count bytes were accepted. In an append mode ("ab", "a+b")
  // every write lands at the end of the file, wherever the position stood.
  virtual bool Write(const void* buffer, size_t count) = 0;
  // True when everything written so far reached the operating system.
  virtual bool Flush() = 0;
  // Origin 0 start, 1 current position, 2 end.
  virtual bool Seek(int64_t offset, int origin) = 0;
  // The position, -1 on failure.
  virtual int64_t Tell() = 0;
  // The length of the file, buffered writes included; -1 on failure.
  virtual int64_t Size() = 0;
  // Flushes, then cuts (or extends) the file to size bytes; the position is
  // left at the new end.
  virtual bool Truncate(uint64_t size) = 0;
  // Flushes and releases the file; false when buffered data could not be
  // written. The file is released either way; later calls fail.
  virtual bool Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Mode is a C stream mode: "rb", "r+b", "wb", "wb+", "ab" or "a+b" (the
  // "+" may also stand before the "b"). Null on failure, the reason in error;
  // on Windows the system's own error code is then left for GetLastError.
  virtual std::unique_ptr<File> Open(const LayerPath& path, const char* mode,
                                     FileShare share = FileShare::kReadWrite,
                                     OpenError* error = nullptr) = 0;
  // Deletes a file (never a folder).
  virtual bool Delete(const LayerPath& path) = 0;
  // Renames a file; refused when `to` exists.
  virtual bool Rename(const LayerPath& from, const LayerPath& to) = 0;
  // False when it cannot be told; otherwise *exists says whether a file or
  // folder of that name exists.
  virtual bool Exists(const LayerPath& path, bool* exists) = 0;
  // The entries of a folder ("." and ".." left out); false when the folder
  // cannot be read. An empty folder text means the current folder.
  virtual bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) = 0;
};

// The real files of this machine. Lives as long as the process.
FileSystem& DefaultFileSystem();

// An 8-bit path as the platform's own calls take it (Windows: the ANSI code
// page; elsewhere UTF-8), as a layer path.
LayerPath LayerPathFromNative(const char* path);
