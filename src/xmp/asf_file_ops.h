// The file operations of the ASF injector, one virtual function each, over
// the C runtime's buffered streams with 64-bit positions. Paths are 8-bit text
// in the system code page, which is what the runtime's fopen takes on Windows
// as well as on Linux. Tests derive from AsfFileOps to fail a chosen call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

class AsfFileOps {
 public:
  virtual ~AsfFileOps() = default;

  // The process-wide instance that does the real work.
  static AsfFileOps& Standard();

  // Binary stream modes only ("rb", "r+b", "wb"). Null on failure.
  virtual std::FILE* Open(const char* path, const char* mode);
  // Always releases the stream; false when its buffered data could not be written.
  virtual bool Close(std::FILE* file);
  // The number of bytes read: fewer than count at the end of the file or on an error.
  virtual size_t Read(std::FILE* file, void* buffer, size_t count);
  // True only when all count bytes were written.
  virtual bool Write(std::FILE* file, const void* buffer, size_t count);
  // To offset bytes from the start.
  virtual bool Seek(std::FILE* file, uint64_t offset);
  virtual bool SeekEnd(std::FILE* file);
  virtual bool Tell(std::FILE* file, uint64_t* position);
  virtual bool Flush(std::FILE* file);
  // Flushes, then cuts (or extends) the file to size bytes.
  virtual bool Truncate(std::FILE* file, uint64_t size);
  virtual bool Remove(const char* path);
};

// One stream opened through an AsfFileOps; closed on destruction unless
// Close() was called (whose result then tells whether the data got out).
class AsfStream {
 public:
  AsfStream(AsfFileOps& ops, std::FILE* file) : ops_(ops), file_(file) {}
  ~AsfStream() { Close(); }
  AsfStream(const AsfStream&) = delete;
  AsfStream& operator=(const AsfStream&) = delete;

  explicit operator bool() const { return file_ != nullptr; }
  std::FILE* get() const { return file_; }

  bool Close() {
    if (file_ == nullptr) return true;
    std::FILE* file = file_;
    file_ = nullptr;
    return ops_.Close(file);
  }

 private:
  AsfFileOps& ops_;
  std::FILE* file_;
};
