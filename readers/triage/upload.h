// An upload a user sent: a folder, or a zip read in place through libzip
// (never unpacked to disk). Both show their files the same way: paths
// relative to the upload, with "/" between folders, read in pieces.
//
// Zips are outside input: an upload whose zip cannot be opened, or that
// holds a path climbing out of it ("../", an absolute path, a drive), is
// refused whole. Folders are listed without following links out of them.
// Either lists at most kUploadEntries files and at most kUploadDepth folders
// deep; past that the upload is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr size_t kUploadEntries = 100000;
constexpr int kUploadDepth = 16;

struct UploadEntry {
  std::string path;   // "Log/Log.txt"
  uint64_t size = 0;  // as the folder or the zip's directory says
};

class Upload {
 public:
  using Piece = std::function<void(const uint8_t* data, size_t size)>;
  virtual ~Upload() = default;

  // Regular files, in name order.
  const std::vector<UploadEntry>& entries() const { return entries_; }
  // Hands the file's bytes to `piece` in order, at most `limit` of them;
  // false with *error when it cannot be read whole (what was read was handed
  // over).
  virtual bool Read(size_t index, uint64_t limit, const Piece& piece, std::string* error) = 0;

  // The first `count` bytes (fewer for a shorter file); empty when unreadable.
  std::string Head(size_t index, size_t count);

 protected:
  // The upload's one read buffer, allocated at its first read and never
  // cleared (a piece handed over is what was read), and in *size how much of
  // it a read of at most `limit` bytes asks for: one byte more than the
  // limit, so that a longer file shows.
  uint8_t* ReadBuffer(uint64_t limit, size_t* size);

  std::vector<UploadEntry> entries_;

 private:
  static constexpr size_t kReadPiece = size_t{1} << 20;
  std::unique_ptr<uint8_t[]> readBuffer_;
};

// Whether a path inside a zip stays inside it: no "..", no absolute path, no
// drive, no empty name.
bool IsSafeUploadPath(const std::string& path);

// Opens `path` as an upload: a folder, or a file whose name ends in ".zip"
// (any case). Null with *problem set otherwise ("neither a folder nor a zip",
// "damaged zip: ...", "path climbing out of the zip: ../x").
std::unique_ptr<Upload> OpenUpload(const std::filesystem::path& path, std::string* problem);

// The zip half of OpenUpload (zip_upload_*.cpp: libzip where the build has it).
std::unique_ptr<Upload> OpenZipUpload(const std::filesystem::path& path, std::string* problem);
