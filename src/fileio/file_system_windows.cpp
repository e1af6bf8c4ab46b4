// The file layer on Win32: CreateFileW and friends, UTF-16 paths as they are.
#include <windows.h>

#include "base/folder_scan.h"
#include "fileio/buffered_file.h"
#include "fileio/file_mode.h"
#include "fileio/file_system.h"

namespace {

// Layer paths are handed to the wide APIs by reinterpreting char16_t as wchar_t, which needs the
// same size.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

// The pointer lives only as long as path.
const wchar_t* Wide(const LayerPath& path) { return reinterpret_cast<const wchar_t*>(path.c_str()); }

class WindowsFile : public BufferedFile {
 public:
  WindowsFile(HANDLE handle, bool append, bool exclusive)
      : BufferedFile(append, exclusive), handle_(handle) {}
  ~WindowsFile() override { CloseOnDestruction(); }

 protected:
  bool RawRead(void* buffer, size_t count, size_t* got) override {
    *got = 0;
    auto* at = static_cast<unsigned char*>(buffer);
    while (count > 0) {
      // ReadFile counts in DWORD, so large requests go in steps of at most 0x40000000 bytes.
      DWORD step = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
      DWORD read = 0;
      if (!ReadFile(handle_, at, step, &read, nullptr)) return false;
      // Zero bytes with success is the end of the file.
      if (read == 0) break;
      *got += read;
      at += read;
      count -= read;
    }
    return true;
  }

  bool RawWrite(const void* buffer, size_t count) override {
    auto* at = static_cast<const unsigned char*>(buffer);
    while (count > 0) {
      DWORD step = count > 0x40000000 ? 0x40000000 : static_cast<DWORD>(count);
      DWORD written = 0;
      // A zero-byte write with success counts as failure, so the loop cannot spin without
      // progress.
      if (!WriteFile(handle_, at, step, &written, nullptr) || written == 0) return false;
      at += written;
      count -= written;
    }
    return true;
  }

  bool RawSeek(int64_t offset, int origin, int64_t* position) override {
    static const DWORD kMethods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
    LARGE_INTEGER distance, now;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(handle_, distance, &now, kMethods[origin])) return false;
    if (position != nullptr) *position = now.QuadPart;
    return true;
  }

  bool RawSize(int64_t* size) override {
    LARGE_INTEGER length;
    if (!GetFileSizeEx(handle_, &length)) return false;
    *size = length.QuadPart;
    return true;
  }

  // Cuts or extends the file at the current file pointer.
  bool RawSetEnd() override { return SetEndOfFile(handle_) != 0; }

  bool RawClose() override {
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    bool closed = CloseHandle(handle_) != 0;
    // Marking the handle invalid makes a second close report false.
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

class WindowsFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare share,
                             OpenError* error) override {
    // Preset so that every early return reports failure; only a sharing violation below narrows it
    // to kInUse.
    if (error != nullptr) *error = OpenError::kFailed;
    FileMode m = ParseFileMode(mode);
    if (!m.valid || path.empty()) return nullptr;
    DWORD access = (m.read ? GENERIC_READ : 0) | (m.write ? GENERIC_WRITE : 0);
    DWORD sharing = share == FileShare::kDenyWrite ? FILE_SHARE_READ
                                                   : FILE_SHARE_READ | FILE_SHARE_WRITE;
    // "w" modes create or empty the file (CREATE_ALWAYS), "a" modes open or create it
    // (OPEN_ALWAYS), "r" modes need it to exist.
    DWORD disposition = m.truncate ? CREATE_ALWAYS : m.create ? OPEN_ALWAYS : OPEN_EXISTING;
    HANDLE handle = CreateFileW(Wide(path), access, sharing, nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      // GetLastError is only read, so the system's code stays for the caller as the interface
      // says.
      if (error != nullptr && GetLastError() == ERROR_SHARING_VIOLATION) *error = OpenError::kInUse;
      return nullptr;
    }
    if (error != nullptr) *error = OpenError::kNone;
    // A deny-write share keeps other writers out, so BufferedFile may find the end of the file
    // once for appends.
    return std::unique_ptr<File>(new WindowsFile(handle, m.append, share == FileShare::kDenyWrite));
  }

  bool Delete(const LayerPath& path) override { return DeleteFileW(Wide(path)) != 0; }

  bool Rename(const LayerPath& from, const LayerPath& to) override {
    // Flags 0 leave out MOVEFILE_REPLACE_EXISTING, so an existing target makes the move fail.
    return MoveFileExW(Wide(from), Wide(to), 0) != 0;
  }

  bool Exists(const LayerPath& path, bool* exists) override {
    if (GetFileAttributesW(Wide(path)) != INVALID_FILE_ATTRIBUTES) {
      *exists = true;
      return true;
    }
    DWORD why = GetLastError();
    *exists = false;
    // Only these two codes prove absence; others, such as access denied, mean existence cannot be
    // told.
    return why == ERROR_FILE_NOT_FOUND || why == ERROR_PATH_NOT_FOUND;
  }

  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override {
    entries->clear();
    LayerPath pattern = folder;
    if (!pattern.empty() && pattern.back() != u'\\' && pattern.back() != u'/') pattern += u'\\';
    pattern += u'*';
    FolderScanEnd end = ScanFolder(Wide(pattern), [entries](const wchar_t* found, bool isFolder) {
      LayerPath name(reinterpret_cast<const char16_t*>(found));
      if (name != u"." && name != u"..") entries->push_back({name, isFolder});
    });
    // A folder with no matches still counts as read, leaving entries empty.
    return end == FolderScanEnd::Complete || end == FolderScanEnd::NothingFound;
  }
};

}  // namespace

FileSystem& DefaultFileSystem() {
  static WindowsFileSystem files;
  return files;
}

LayerPath LayerPathFromNative(const char* path) {
  if (path == nullptr || path[0] == '\0') return LayerPath();
  // Passing -1 counts the terminator, so units includes it; zero means the conversion failed.
  int units = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (units <= 0) return LayerPath();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path, -1, &wide[0], units);
  // Drops the terminator the second conversion wrote.
  wide.resize(static_cast<size_t>(units) - 1);
  return LayerPath(reinterpret_cast<const char16_t*>(wide.c_str()), wide.size());
}
