// A folder tree held in memory, behind the file layer's interface: fast
// scenarios with many files, and a disk of limited capacity. Share modes and
// deletes behave as on Windows for the modes the library uses: a file open
// anywhere cannot be deleted or renamed, and a deny-write holder keeps other
// writers out.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fileio/file_system.h"

namespace qktest {

class MemoryFileSystem : public FileSystem {
 public:
  using Bytes = std::vector<unsigned char>;

  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare share,
                             OpenError* error) override;
  bool Delete(const LayerPath& path) override;
  bool Rename(const LayerPath& from, const LayerPath& to) override;
  bool Exists(const LayerPath& path, bool* exists) override;
  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override;

  void CreateFolder(const LayerPath& path);
  // Writes that would take the total of all file sizes past `bytes` write
  // what still fits and fail.
  void SetCapacity(uint64_t bytes) { capacity_ = bytes; }
  uint64_t UsedBytes() const { return used_; }

  // Test access, bypassing faults and share modes.
  bool HasFile(const LayerPath& path) const;
  Bytes Contents(const LayerPath& path) const;
  void Put(const LayerPath& path, const Bytes& bytes);
  // The files of a folder, by name.
  std::map<LayerPath, Bytes> FilesIn(const LayerPath& folder) const;

  // Called before a file is deleted, with its name and its bytes.
  std::function<void(const LayerPath&, const Bytes&)> onDelete;

  struct Node;

 private:
  friend class MemoryFile;
  std::map<LayerPath, std::shared_ptr<Node>> nodes_;
  uint64_t capacity_ = UINT64_MAX;
  uint64_t used_ = 0;
};

}  // namespace qktest
