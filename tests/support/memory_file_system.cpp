/*
 * Keeps a file tree in a map from normalized path to a shared Node. used_ tracks the total bytes
 * of all file data, and capacity_ limits growth through writes and truncates. Open MemoryFiles
 * share their Node with the map and register in its handle, writer and deny-writer counts. Open
 * uses those counts to refuse conflicting shares, and Delete and Rename use them to refuse open
 * files. Put, Contents, HasFile, CreateFolder and FilesIn seed and read the tree without handles.
 */
#include "support/memory_file_system.h"

#include <algorithm>
#include <cstring>

#include "fileio/file_mode.h"

namespace qktest {

struct MemoryFileSystem::Node {
  bool isFolder = false;
  std::vector<unsigned char> data;
  int handles = 0;
  int writers = 0;
  int denyWriters = 0;
};

namespace {

// "a/b\" becomes "a\b", while a lone "\" stays; case is kept, so "A" and "a" are different keys.
LayerPath Key(const LayerPath& path) {
  LayerPath key = path;
  std::replace(key.begin(), key.end(), u'/', u'\\');
  while (key.size() > 1 && key.back() == u'\\') key.pop_back();
  return key;
}

LayerPath Parent(const LayerPath& key) {
  size_t at = key.find_last_of(u'\\');
  // A top-level name has the empty key as parent, which ListFolder and FilesIn use for the root.
  return at == LayerPath::npos ? LayerPath() : key.substr(0, at);
}

}  // namespace

class MemoryFile : public File {
 public:
  MemoryFile(MemoryFileSystem& owner, std::shared_ptr<MemoryFileSystem::Node> node,
             const FileMode& mode, FileShare share)
      : owner_(owner), node_(std::move(node)), mode_(mode), share_(share) {
    ++node_->handles;
    if (mode_.write) ++node_->writers;
    if (share_ == FileShare::kDenyWrite) ++node_->denyWriters;
  }
  ~MemoryFile() override { Close(); }

  size_t Read(void* buffer, size_t count) override {
    if (!node_ || !mode_.read) return 0;
    auto& data = node_->data;
    if (position_ >= data.size()) return 0;
    size_t n = std::min<size_t>(count, data.size() - position_);
    std::memcpy(buffer, data.data() + position_, n);
    position_ += n;
    return n;
  }

  bool Write(const void* buffer, size_t count) override {
    if (!node_ || !mode_.write) return false;
    auto& data = node_->data;
    // Append mode moves to the end before every write, whatever Seek did.
    if (mode_.append) position_ = data.size();
    uint64_t end = position_ + count;
    uint64_t grow = end > data.size() ? end - data.size() : 0;
    size_t fits = count;
    // Only growth past the current size counts against capacity. With size 10, used 98 of 100 and
    // a 6-byte write at position 8: grow 4, room 2, reach 12, so 4 bytes fit and the write returns
    // false.
    if (grow > 0 && owner_.used_ + grow > owner_.capacity_) {
      uint64_t room = owner_.capacity_ > owner_.used_ ? owner_.capacity_ - owner_.used_ : 0;
      uint64_t reach = data.size() + room;  // the furthest byte that fits
      fits = reach > position_ ? static_cast<size_t>(std::min<uint64_t>(reach - position_, count)) : 0;
    }
    // Writing after a seek past the end leaves the gap zero-filled, since vector resize
    // value-initializes.
    Resize(std::max<uint64_t>(data.size(), position_ + fits));
    std::memcpy(data.data() + position_, buffer, fits);
    position_ += fits;
    return fits == count;
  }

  bool Flush() override { return node_ != nullptr; }

  bool Seek(int64_t offset, int origin) override {
    if (!node_) return false;
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(position_)
                                                 : static_cast<int64_t>(node_->data.size());
    // Origins 0, 1 and 2 mean start, current and end. Any other origin is rejected, as is a target
    // before the start; a target past the end is allowed.
    if (origin < 0 || origin > 2 || base + offset < 0) return false;
    position_ = static_cast<size_t>(base + offset);
    return true;
  }

  int64_t Tell() override { return node_ ? static_cast<int64_t>(position_) : -1; }
  int64_t Size() override { return node_ ? static_cast<int64_t>(node_->data.size()) : -1; }

  bool Truncate(uint64_t size) override {
    if (!node_ || !mode_.write) return false;
    // Growing by truncation is allowed within capacity, zero-filled, and the position moves to the
    // new end.
    if (size > node_->data.size() && owner_.used_ + (size - node_->data.size()) > owner_.capacity_)
      return false;
    Resize(size);
    position_ = static_cast<size_t>(size);
    return true;
  }

  bool Close() override {
    // After Close node_ is null, so later calls fail or return -1, and the destructor's second
    // Close returns false.
    if (!node_) return false;
    --node_->handles;
    if (mode_.write) --node_->writers;
    if (share_ == FileShare::kDenyWrite) --node_->denyWriters;
    node_.reset();
    return true;
  }

 private:
  void Resize(uint64_t size) {
    // used_ is adjusted while data.size() still holds the old size.
    owner_.used_ = owner_.used_ - node_->data.size() + size;
    node_->data.resize(static_cast<size_t>(size));
  }

  MemoryFileSystem& owner_;
  std::shared_ptr<MemoryFileSystem::Node> node_;
  FileMode mode_;
  FileShare share_;
  size_t position_ = 0;
};

std::unique_ptr<File> MemoryFileSystem::Open(const LayerPath& path, const char* mode,
                                             FileShare share, OpenError* error) {
  if (error != nullptr) *error = OpenError::kFailed;
  FileMode m = ParseFileMode(mode);
  if (!m.valid || path.empty()) return nullptr;
  LayerPath key = Key(path);
  auto it = nodes_.find(key);
  if (it != nodes_.end() && it->second->isFolder) return nullptr;
  if (it == nodes_.end()) {
    if (!m.create) return nullptr;
    it = nodes_.emplace(key, std::make_shared<Node>()).first;
  }
  Node& node = *it->second;
  // A file open with kDenyWrite refuses any write open, and a file open for writing refuses a
  // kDenyWrite open; read-only opens mix freely.
  if ((m.write && node.denyWriters > 0) || (share == FileShare::kDenyWrite && node.writers > 0)) {
    if (error != nullptr) *error = OpenError::kInUse;
    return nullptr;
  }
  // Truncating only after the share check leaves a refused open's contents intact.
  if (m.truncate) {
    used_ -= node.data.size();
    node.data.clear();
  }
  if (error != nullptr) *error = OpenError::kNone;
  return std::unique_ptr<File>(new MemoryFile(*this, it->second, m, share));
}

bool MemoryFileSystem::Delete(const LayerPath& path) {
  auto it = nodes_.find(Key(path));
  if (it == nodes_.end() || it->second->isFolder || it->second->handles > 0) return false;
  if (onDelete) onDelete(it->first, it->second->data);
  used_ -= it->second->data.size();
  nodes_.erase(it);
  return true;
}

bool MemoryFileSystem::Rename(const LayerPath& from, const LayerPath& to) {
  auto it = nodes_.find(Key(from));
  // Rename moves the same Node to the new key, so its bytes and used_ are unchanged. It refuses an
  // open file and an existing target.
  if (it == nodes_.end() || it->second->handles > 0 || nodes_.count(Key(to)) > 0) return false;
  std::shared_ptr<Node> node = it->second;
  nodes_.erase(it);
  nodes_[Key(to)] = node;
  return true;
}

bool MemoryFileSystem::Exists(const LayerPath& path, bool* exists) {
  *exists = nodes_.count(Key(path)) > 0;
  return true;
}

bool MemoryFileSystem::ListFolder(const LayerPath& folder, std::vector<FolderEntry>* entries) {
  entries->clear();
  LayerPath key = folder.empty() ? LayerPath() : Key(folder);
  for (const auto& [path, node] : nodes_) {
    if (Parent(path) != key) continue;
    // Entries under a subfolder are named relative to it, with "folder\" cut off.
    entries->push_back({key.empty() ? path : path.substr(key.size() + 1), node->isFolder});
  }
  return true;
}

void MemoryFileSystem::CreateFolder(const LayerPath& path) {
  auto node = std::make_shared<Node>();
  node->isFolder = true;
  nodes_[Key(path)] = node;
}

bool MemoryFileSystem::HasFile(const LayerPath& path) const {
  auto it = nodes_.find(Key(path));
  return it != nodes_.end() && !it->second->isFolder;
}

MemoryFileSystem::Bytes MemoryFileSystem::Contents(const LayerPath& path) const {
  auto it = nodes_.find(Key(path));
  return it == nodes_.end() ? Bytes() : it->second->data;
}

void MemoryFileSystem::Put(const LayerPath& path, const Bytes& bytes) {
  // Put creates a missing file and is not held to capacity_; used_ moves by the size difference.
  auto& node = nodes_[Key(path)];
  if (!node) node = std::make_shared<Node>();
  used_ = used_ - node->data.size() + bytes.size();
  node->data = bytes;
}

std::map<LayerPath, MemoryFileSystem::Bytes> MemoryFileSystem::FilesIn(const LayerPath& folder) const {
  std::map<LayerPath, Bytes> files;
  LayerPath key = folder.empty() ? LayerPath() : Key(folder);
  for (const auto& [path, node] : nodes_)
    if (!node->isFolder && Parent(path) == key)
      files[key.empty() ? path : path.substr(key.size() + 1)] = node->data;
  return files;
}

}  // namespace qktest
