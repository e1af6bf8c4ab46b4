// Zip uploads through libzip (both builds): entries are inflated piece by
// piece into memory, never onto the disk.
#include <zip.h>

#include <algorithm>

#include "readers/triage/upload.h"

namespace {

// indices_[k] is the archive index of entries_[k]; the sort in Open keeps both vectors in step.
class ZipUpload : public Upload {
 public:
  // zip_discard closes the archive without writing anything back, which suits the read-only open.
  ~ZipUpload() override {
    if (zip_ != nullptr) zip_discard(zip_);
  }

  bool Open(const std::filesystem::path& path, std::string* problem) {
    zip_error_t error;
    zip_error_init(&error);
    // Windows paths are UTF-16: libzip's char* names would go through the
    // ANSI code page and miss a folder named in another script.
#ifdef _WIN32
    zip_source_t* source = zip_source_win32w_create(path.c_str(), 0, -1, &error);
#else
    zip_source_t* source = zip_source_file_create(path.c_str(), 0, -1, &error);
#endif
    if (source != nullptr) {
      // ZIP_CHECKCONS asks libzip to check the archive's consistency when opening. If the open
      // fails, the source was not taken over, so it is freed here.
      zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
      if (zip_ == nullptr) zip_source_free(source);
    }
    if (zip_ == nullptr) {
      *problem = std::string("damaged zip: ") + zip_error_strerror(&error);
      zip_error_fini(&error);
      return false;
    }
    zip_error_fini(&error);
    zip_int64_t count = zip_get_num_entries(zip_, 0);
    // A negative count means the directory could not be read. A count above kUploadEntries refuses
    // the whole zip.
    if (count < 0 || static_cast<uint64_t>(count) > kUploadEntries) {
      *problem = count < 0 ? "damaged zip: no directory" : "more than " + std::to_string(kUploadEntries) + " files";
      return false;
    }
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
      zip_stat_t stat;
      zip_stat_init(&stat);
      if (zip_stat_index(zip_, i, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0) {
        *problem = "damaged zip: entry " + std::to_string(i) + " unreadable";
        return false;
      }
      std::string name = stat.name;
      // Every name is checked, folder entries included, so a single unsafe name refuses the whole
      // zip.
      if (!IsSafeUploadPath(name)) {
        *problem = "path climbing out of the zip: " + name;
        return false;
      }
      // IsSafeUploadPath rejects empty names, so back() always has a character to read.
      if (name.back() == '/') continue;  // a folder
      indices_.push_back(i);
      entries_.push_back({name, (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0});
    }
    // Name order, as folders list theirs.
    std::vector<size_t> order(entries_.size());
    // Only a list of positions is sorted, and both vectors are then rebuilt from it, so
    // entries_[k] and indices_[k] still name the same archive entry.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [this](size_t a, size_t b) { return entries_[a].path < entries_[b].path; });
    std::vector<UploadEntry> entries;
    std::vector<zip_uint64_t> indices;
    for (size_t i : order) {
      entries.push_back(entries_[i]);
      indices.push_back(indices_[i]);
    }
    entries_.swap(entries);
    indices_.swap(indices);
    return true;
  }

  bool Read(size_t index, uint64_t limit, const Piece& piece, std::string* error) override {
    if (index >= entries_.size()) {
      *error = "no such file";
      return false;
    }
    zip_file_t* file = zip_fopen_index(zip_, indices_[index], 0);
    if (file == nullptr) {
      *error = std::string("cannot open in the zip: ") + zip_strerror(zip_);
      return false;
    }
    size_t size = 0;
    uint8_t* buffer = ReadBuffer(limit, &size);
    uint64_t total = 0;
    bool ok = true;
    for (;;) {
      // size is at most limit+1 bytes, as in the folder reader, so an entry longer than the limit
      // shows as an extra byte.
      zip_int64_t got = zip_fread(file, buffer, size);
      if (got < 0) {
        *error = std::string("damaged zip entry: ") + zip_file_strerror(file);
        ok = false;
        break;
      }
      if (got == 0) break;
      // As in the folder reader, only the bytes up to the limit are handed over before the read
      // fails.
      if (total + static_cast<uint64_t>(got) > limit) {
        piece(buffer, static_cast<size_t>(limit - total));
        *error = "larger than " + std::to_string(limit) + " bytes";
        ok = false;
        break;
      }
      total += static_cast<uint64_t>(got);
      piece(buffer, static_cast<size_t>(got));
    }
    // The checksum is checked at the end of the entry (a read cut short has none to check).
    if (zip_fclose(file) != 0 && ok) {
      *error = "damaged zip entry (checksum)";
      ok = false;
    }
    return ok;
  }

 private:
  zip_t* zip_ = nullptr;
  std::vector<zip_uint64_t> indices_;
};

}  // namespace

// If Open fails, the partly built upload is destroyed here, and its destructor discards any opened
// archive.
std::unique_ptr<Upload> OpenZipUpload(const std::filesystem::path& path, std::string* problem) {
  auto upload = std::make_unique<ZipUpload>();
  if (!upload->Open(path, problem)) return nullptr;
  return upload;
}
