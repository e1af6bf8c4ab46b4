// The product's write buffering (fileio/buffered_file.h) over any file layer:
// a test layer underneath sees the writes as the product's files make them,
// a record, or a batch of records, in one write at each flush.
#pragma once

#include "fileio/file_system.h"

namespace qktest {

class BufferedFileSystem : public FileSystem {
 public:
  explicit BufferedFileSystem(FileSystem& base) : base_(base) {}

  std::unique_ptr<File> Open(const LayerPath& path, const char* mode, FileShare share,
                             OpenError* error) override;
  bool Delete(const LayerPath& path) override { return base_.Delete(path); }
  bool Rename(const LayerPath& from, const LayerPath& to) override { return base_.Rename(from, to); }
  bool Exists(const LayerPath& path, bool* exists) override { return base_.Exists(path, exists); }
  bool ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) override {
    return base_.ListFolder(folder, entries);
  }

 private:
  FileSystem& base_;
};

}  // namespace qktest
