/*
 * Opens an upload as a folder or a zip and reads its files in pieces. The code shared by both
 * kinds is also here: one reusable read buffer, the head read and the path check.
 * FolderUpload::List walks the folder once and fills entries_ in path order. Read then streams one
 * entry through ReadBuffer into the caller's callback. OpenUpload chooses by what lies at the
 * path: a folder is listed here, and a regular file ending in ".zip" goes to OpenZipUpload.
 */
#include "readers/triage/upload.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

class FolderUpload : public Upload {
 public:
  explicit FolderUpload(fs::path root) : root_(std::move(root)) {}

  bool List(std::string* problem) {
    std::error_code ec;
    // Subfolders that cannot be read are passed over; any other listing error sets ec, which ends
    // the loop and refuses the upload.
    fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      // Depth counts from 0 for entries directly in the root, so with kUploadDepth 16 any entry at
      // depth 16 refuses the whole upload.
      if (it.depth() >= kUploadDepth) {
        *problem = "folders nested deeper than " + std::to_string(kUploadDepth);
        return false;
      }
      std::error_code typeError;
      // Links are not followed: an upload is what lies in its folder.
      if (it->is_symlink(typeError) || !it->is_regular_file(typeError)) continue;
      // The count is checked before each push_back, so exactly kUploadEntries files pass and one
      // more fails.
      if (entries_.size() >= kUploadEntries) {
        *problem = "more than " + std::to_string(kUploadEntries) + " files";
        return false;
      }
      std::error_code sizeError;
      uint64_t size = it->file_size(sizeError);
      // A size that cannot be read is stored as 0; the path uses "/" so it compares like a zip
      // entry name.
      entries_.push_back({it->path().lexically_relative(root_).generic_u8string(), sizeError ? 0 : size});
    }
    if (ec) {
      *problem = "cannot list the folder: " + ec.message();
      return false;
    }
    std::sort(entries_.begin(), entries_.end(),
              [](const UploadEntry& a, const UploadEntry& b) { return a.path < b.path; });
    return true;
  }

  bool Read(size_t index, uint64_t limit, const Piece& piece, std::string* error) override {
    if (index >= entries_.size()) {
      *error = "no such file";
      return false;
    }
    std::ifstream in;
    // Read straight into the upload's own buffer: a stream buffer would only
    // add a copy.
    in.rdbuf()->pubsetbuf(nullptr, 0);
    in.open(root_ / fs::u8path(entries_[index].path), std::ios::binary);
    if (!in) {
      *error = "cannot open the file";
      return false;
    }
    size_t size = 0;
    uint8_t* buffer = ReadBuffer(limit, &size);
    uint64_t total = 0;
    while (in) {
      in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(size));
      std::streamsize got = in.gcount();
      if (got <= 0) break;
      // With limit 10 the buffer holds 11 bytes: a 10-byte file gives got 10 and then 0 and
      // succeeds, while an 11-byte file gives got 11, hands over only 10 and fails.
      if (total + static_cast<uint64_t>(got) > limit) {
        piece(buffer, static_cast<size_t>(limit - total));
        *error = "larger than " + std::to_string(limit) + " bytes";
        return false;
      }
      total += static_cast<uint64_t>(got);
      piece(buffer, static_cast<size_t>(got));
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error is reported here.
    if (in.bad()) {
      *error = "read error";
      return false;
    }
    return true;
  }

 private:
  fs::path root_;
};

bool EndsWithZip(const fs::path& path) {
  std::string extension = path.extension().u8string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".zip";
}

}  // namespace

uint8_t* Upload::ReadBuffer(uint64_t limit, size_t* size) {
  if (readBuffer_ == nullptr) readBuffer_.reset(new uint8_t[kReadPiece + 1]);
  *size = static_cast<size_t>(std::min<uint64_t>(kReadPiece, limit) + 1);
  return readBuffer_.get();
}

std::string Upload::Head(size_t index, size_t count) {
  std::string head;
  std::string error;
  // A file longer than the head is "too large": its head was handed over first.
  Read(index, count, [&head](const uint8_t* data, size_t size) {
    head.append(reinterpret_cast<const char*>(data), size);
  }, &error);
  return head;
}

bool IsSafeUploadPath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
  if (path.size() >= 2 && path[1] == ':') return false;  // "C:..."
  size_t start = 0;
  // Using <= also checks the piece after a trailing separator, and each piece between separators
  // is compared to "..". For example, "a/../b" fails at its second piece, while "a/..b" passes.
  while (start <= path.size()) {
    size_t end = path.find_first_of("/\\", start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
    start = end + 1;
  }
  return true;
}

std::unique_ptr<Upload> OpenUpload(const fs::path& path, std::string* problem) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    auto upload = std::make_unique<FolderUpload>(path);
    if (!upload->List(problem)) return nullptr;
    return upload;
  }
  // A path that is neither a folder nor a regular file ending in ".zip" falls through to the
  // problem below.
  if (fs::is_regular_file(path, ec) && EndsWithZip(path)) return OpenZipUpload(path, problem);
  *problem = fs::exists(path, ec) ? "neither a folder nor a zip" : "not found";
  return nullptr;
}
