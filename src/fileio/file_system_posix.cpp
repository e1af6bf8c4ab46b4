// The file layer on POSIX, for the native build of the portable core: layer
// paths become UTF-8, "\" becomes "/". Share modes have no POSIX counterpart
// and are not enforced.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "fileio/buffered_file.h"
#include "fileio/file_mode.h"
#include "fileio/file_system.h"

namespace {

// UTF-16 to UTF-8 for the POSIX calls, turning each "\" into "/" along the way.
std::string Utf8(const LayerPath& path) {
  std::string out;
  for (size_t i = 0; i < path.size(); ++i) {
    uint32_t c = path[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < path.size() && path[i + 1] >= 0xDC00 &&
        path[i + 1] < 0xE000) {
      // A high surrogate followed by a low one joins into one code point: 0xD83D, 0xDE00 gives
      // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the low unit is consumed.
      c = 0x10000 + ((c - 0xD800) << 10) + (path[++i] - 0xDC00);
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;  // a lone surrogate has no UTF-8 form
    }
    // This runs after surrogate handling, so only a real backslash code point is swapped; the
    // separator is always one byte.
    if (c == u'\\') c = u'/';
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
LayerPath FromUtf8(const std::string& text) {
  LayerPath out;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    uint32_t c = s[i];
    // The lead byte's high bits give the number of continuation bytes: 110xxxxx one, 1110xxxx two,
    // 11110xxx three. A stray continuation byte or 0xF8 and above gets the marker 9.
    size_t extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : 9;
    // The sequence must end inside the text; a lead byte with too few bytes after it is replaced
    // and only that one byte skipped.
    if (extra == 9 || i + extra >= n) {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: 0x1F for two-byte, 0x0F for three-byte, 0x07 for
    // four-byte sequences.
    uint32_t value = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (size_t k = 1; k <= extra; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) ok = false;
      value = (value << 6) | (s[i + k] & 0x3F);
    }
    static const uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    // Rejects bad continuation bytes, overlong forms (such as C0 80 for U+0000), values past
    // U+10FFFF and encoded surrogates. Only one byte is skipped, so the bytes after it are decoded
    // again on their own.
    if (!ok || value < kMinimum[extra] || value > 0x10FFFF || (value >= 0xD800 && value < 0xE000)) {
      out += u'\xFFFD';
      ++i;
      continue;
    }
    // Code points above the BMP become a pair: U+1F600 less 0x10000 is 0xF600, giving 0xD83D and
    // 0xDE00.
    if (value >= 0x10000) {
      value -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (value >> 10));
      out += static_cast<char16_t>(0xDC00 + (value & 0x3FF));
    } else {
      out += static_cast<char16_t>(value);
    }
    i += extra + 1;
  }
  return out;
}

class PosixFile : public BufferedFile {
 public:
  // Exclusive is always false here because no deny-write share exists on POSIX, so appends seek to
  // the end before each write.
  PosixFile(int fd, bool append) : BufferedFile(append, false), fd_(fd) {}
  // Closing here, while PosixFile's raw calls still exist, lets buffered data be written before
  // the descriptor goes.
  ~PosixFile() override { CloseOnDestruction(); }

 protected:
  // Reads until count is met or read returns 0 at the end of the file; EINTR is retried. On an
  // error it returns false, with *got still holding the bytes read before it.
  bool RawRead(void* buffer, size_t count, size_t* got) override {
    *got = 0;
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
      ssize_t n = ::read(fd_, at, count);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) break;
      *got += static_cast<size_t>(n);
      at += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  bool RawWrite(const void* buffer, size_t count) override {
    auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
      ssize_t n = ::write(fd_, at, count);
      if (n < 0 && errno == EINTR) continue;
      // A zero-byte write counts as failure, so the loop cannot spin without progress.
      if (n <= 0) return false;
      at += n;
      count -= static_cast<size_t>(n);
    }
    return true;
  }

  bool RawSeek(int64_t offset, int origin, int64_t* position) override {
    static const int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t at = ::lseek(fd_, static_cast<off_t>(offset), kWhence[origin]);
    if (at < 0) return false;
    if (position != nullptr) *position = static_cast<int64_t>(at);
    return true;
  }

  bool RawSize(int64_t* size) override {
    struct stat info;
    if (::fstat(fd_, &info) != 0) return false;
    *size = static_cast<int64_t>(info.st_size);
    return true;
  }

  bool RawSetEnd() override {
    // The new length is the current position, which BufferedFile sets before calling this.
    off_t at = ::lseek(fd_, 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(fd_, at) == 0;
  }

  bool RawClose() override {
    if (fd_ < 0) return false;
    bool closed = ::close(fd_) == 0;
    // Clearing the descriptor makes a second close report false instead of closing a reused
    // number.
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare,
                             OpenError* error) override {
    // Set to kFailed first, so every early return below reports failure without setting it again.
    if (error != nullptr) *error = OpenError::kFailed;
    FileMode m = ParseFileMode(mode);
    if (!m.valid || path.empty()) return nullptr;
    // Append is not an open flag: m.append goes to BufferedFile, which moves to the end before
    // appending writes.
    int flags = m.read && m.write ? O_RDWR : m.write ? O_WRONLY : O_RDONLY;
    if (m.create) flags |= O_CREAT;
    if (m.truncate) flags |= O_TRUNC;
    int fd = ::open(Utf8(path).c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat info;
    // open can succeed on a directory when only reading, so directories are refused here to keep
    // File for regular files.
    if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
      ::close(fd);
      return nullptr;
    }
    if (error != nullptr) *error = OpenError::kNone;
    return std::unique_ptr<File>(new PosixFile(fd, m.append));
  }

  bool Delete(const LayerPath& path) override { return ::unlink(Utf8(path).c_str()) == 0; }

  bool Rename(const LayerPath& from, const LayerPath& to) override {
    bool exists = false;
    // rename replaces an existing target on POSIX, so the target's existence is checked first to
    // give the refusal the interface promises; an unreadable target state also refuses.
    if (!Exists(to, &exists) || exists) return false;
    return std::rename(Utf8(from).c_str(), Utf8(to).c_str()) == 0;
  }

  bool Exists(const LayerPath& path, bool* exists) override {
    struct stat info;
    if (::stat(Utf8(path).c_str(), &info) == 0) {
      *exists = true;
      return true;
    }
    *exists = false;
    // ENOENT and ENOTDIR prove the path is absent; any other error means existence cannot be told.
    return errno == ENOENT || errno == ENOTDIR;
  }

  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    std::string name = folder.empty() ? std::string(".") : Utf8(folder);
    DIR* dir = ::opendir(name.c_str());
    if (dir == nullptr) return false;
    while (dirent* entry = ::readdir(dir)) {
      std::string item = entry->d_name;
      if (item == "." || item == "..") continue;
      struct stat info;
      // An entry whose stat fails is listed as a file, not a folder.
      bool isFolder = ::stat((name + "/" + item).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
      entries->push_back({FromUtf8(item), isFolder});
    }
    ::closedir(dir);
    return true;
  }
};

}  // namespace

FileSystem& DefaultFileSystem() {
  static PosixFileSystem files;
  return files;
}

LayerPath LayerPathFromNative(const char* path) {
  // Null gives an empty path; otherwise the bytes are taken as UTF-8.
  return path == nullptr ? LayerPath() : FromUtf8(path);
}
