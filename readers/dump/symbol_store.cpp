/*
 * Files PE images and their split debug files into a store folder laid out as name, id, file, and
 * finds them again. AddToStore reads and checks a PE file, writes it under its code id through
 * PutFile, then follows its debug link to a file beside it and writes that under its debug id or,
 * without a CodeView record, beside the image. PutFile writes a randomly named temporary file in
 * the target folder and renames it into place, which is why listing skips names with the temporary
 * prefix. Every lookup goes through Entry, which tries the exact name, then a case-insensitive
 * match, and refuses names that could leave the folder.
 */
#include "readers/dump/symbol_store.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

#include "readers/dump/debug_file_match.h"
#include "readers/dump/file_bytes.h"
#include "readers/dump/module_ids.h"
#include "readers/dump/pe_debug_info.h"
#include "readers/dump/pe_image.h"

namespace symstore {

namespace {

// Each char goes through unsigned char so that bytes above 127 in UTF-8 names stay a valid
// argument to tolower.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Unfinished adds leave files beginning with this.
constexpr char kTemporaryPrefix[] = ".adding-";

// The entry of `folder` named `name`, matched exactly first, then ignoring
// case; an empty path when there is none.
fs::path Entry(const fs::path& folder, const std::string& name) {
  // A name from a dump is a file name, never a way out of the store.
  if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
    return fs::path();
  // The error_code overloads keep a missing or unreadable folder from throwing; any failure yields
  // an empty path.
  std::error_code ec;
  fs::path exact = folder / fs::u8path(name);
  // The exact name is tried first to avoid a directory scan in the common case.
  if (fs::exists(exact, ec)) return exact;
  std::string wanted = Lower(name);
  // An unreadable folder sets ec and ends the loop at once; when two entries differ only in case,
  // whichever the iterator yields first wins.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (Lower(it->path().filename().u8string()) == wanted) return it->path();
  }
  return fs::path();
}

// A file that cannot be read counts as different, so PutFile reports a conflict rather than
// unchanged.
bool SameBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> stored;
  return ReadFileBytes(path, &stored) && stored == bytes;
}

std::string TemporaryName() {
  // Seeded once per process from random_device mixed with the clock, so two runs writing into one
  // folder at once are unlikely to pick the same temporary name.
  static std::mt19937_64 random(std::random_device{}() ^
                                static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return kTemporaryPrefix + std::to_string(random());
}

// kStored: newly written; kUnchanged: identical bytes already there; kConflict: different bytes at
// that path, never overwritten; kFailed: write or rename error.
enum class Put { kStored, kUnchanged, kConflict, kFailed };

// Renames tried while another run holds the target (50 ms apart).
constexpr int kRenameAttempts = 40;

// Writes `bytes` as store path `relative` through a temporary file in the
// same folder and a rename.
Put PutFile(const fs::path& root, const std::string& relative, const std::vector<uint8_t>& bytes,
            std::string* problem) {
  fs::path target = root / fs::u8path(relative);
  std::error_code ec;
  if (fs::exists(target, ec)) {
    if (SameBytes(target, bytes)) return Put::kUnchanged;
    *problem = "the store already holds another file as " + relative;
    return Put::kConflict;
  }
  // Errors here are ignored: a folder that cannot be made shows up as the write failure checked
  // below.
  fs::create_directories(target.parent_path(), ec);
  // The temporary file lives in the target's own folder so the rename stays on one file system and
  // never copies.
  fs::path temporary = target.parent_path() / TemporaryName();
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checking after close also catches errors that only surface when the buffered data is
    // flushed.
    if (!out) {
      fs::remove(temporary, ec);
      *problem = "cannot write " + target.parent_path().u8string();
      return Put::kFailed;
    }
  }
  // Another run may be putting the same file there at this moment: on
  // Windows a rename onto a file another process has open fails, so look
  // again a few times before calling it a failure.
  for (int attempt = 0;; ++attempt) {
    fs::rename(temporary, target, ec);
    if (!ec) return Put::kStored;
    // Another run placed identical bytes first: the work is done, so drop this run's temporary
    // file and report unchanged.
    if (SameBytes(target, bytes)) break;
    // attempt counts from 0, so up to 41 renames with 40 sleeps of 50 ms (about 2 s) before giving
    // up.
    if (attempt == kRenameAttempts) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      *problem = "cannot rename into " + target.u8string() + ": " + ec.message();
      return Put::kFailed;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  std::error_code ignored;
  fs::remove(temporary, ignored);
  return Put::kUnchanged;
}

// Conflicts and failures are not recorded here; AddToStore turns them into a refusal or a note.
void Record(Put put, const std::string& relative, AddResult* result) {
  if (put == Put::kStored) result->stored.push_back(relative);
  if (put == Put::kUnchanged) result->unchanged.push_back(relative);
}

}  // namespace

std::string CheckStore(const fs::path& root, bool create) {
  std::error_code ec;
  fs::file_status status = fs::status(root, ec);
  // The type is tested before ec so a missing path is told apart from one whose status cannot be
  // read.
  if (status.type() == fs::file_type::not_found) {
    if (!create) return "no such store folder";
    // create_directories returns false also when the folder already exists, so only a set ec
    // counts as failure.
    if (!fs::create_directories(root, ec) && ec) return "cannot make the store folder: " + ec.message();
    return "";
  }
  if (ec) return "cannot be read: " + ec.message();
  if (status.type() != fs::file_type::directory) return "not a folder: a store is a folder";
  return "";
}

// A refusal leaves the store untouched; once the image is stored, every debug-file problem becomes
// a note and the result is not refused.
AddResult AddToStore(const fs::path& root, const fs::path& file) {
  AddResult result;
  std::vector<uint8_t> bytes;
  std::error_code ec;
  if (fs::is_directory(file, ec) || !ReadFileBytes(file, &bytes)) {
    result.refused = true;
    result.refusal = "cannot be read as a file";
    return result;
  }
  PeImage image(bytes);
  if (!image.valid()) {
    result.refused = true;
    result.refusal = "not a PE file (EXE or DLL); nothing stored";
    return result;
  }
  // A truncated copy is refused so it never takes its code id's slot, where a later complete copy
  // would then conflict.
  if (!image.truncation().empty()) {
    result.refused = true;
    result.refusal = "a truncated PE file (" + image.truncation() + "); nothing stored";
    return result;
  }
  const std::string name = file.filename().u8string();
  const std::string codeId = CodeId(image.timeStamp(), image.sizeOfImage());
  // The store name is the file's name on disk, not any name recorded inside the PE file.
  const std::string imagePath = name + "/" + codeId + "/" + name;
  std::string problem;
  Put put = PutFile(root, imagePath, bytes, &problem);
  if (put == Put::kConflict || put == Put::kFailed) {
    result.refused = true;
    result.refusal = problem + "; nothing stored";
    return result;
  }
  Record(put, imagePath, &result);

  PeDebugInfo info = ReadPeDebugInfo(image);
  if (!info.hasDebugLink) return result;
  // The debug link is resolved relative to the PE file's own folder only.
  fs::path debugFile = file.parent_path() / fs::u8path(info.debugLink);
  if (!fs::exists(debugFile, ec)) {
    result.notes.push_back(info.debugLink + ": not beside " + name + "; only " + name + " is stored");
    return result;
  }
  std::string mismatch = DebugFileMismatch(debugFile, info);
  std::vector<uint8_t> debugBytes;
  // The debug file is read only once DebugFileMismatch has found it to be of the same build.
  if (mismatch.empty() && !ReadFileBytes(debugFile, &debugBytes)) mismatch = debugFile.u8string() + ": cannot be read";
  if (!mismatch.empty()) {
    result.notes.push_back(mismatch + "; not stored");
    return result;
  }
  // With a CodeView record the file goes under its debug name and id, the first place
  // FindDebugFile looks; otherwise beside the image under its code id, where FindDebugFile falls
  // back.
  const std::string debugPath = info.hasCodeView
                                    ? info.debugLink + "/" + info.DebugIdText() + "/" + info.debugLink
                                    : name + "/" + codeId + "/" + info.debugLink;
  put = PutFile(root, debugPath, debugBytes, &problem);
  // A failure here does not undo the stored image.
  if (put == Put::kConflict || put == Put::kFailed) {
    result.notes.push_back(problem + "; " + info.debugLink + " not stored");
  } else {
    Record(put, debugPath, &result);
  }
  return result;
}

std::vector<StoredFile> ListStore(const fs::path& root) {
  std::vector<StoredFile> files;
  std::error_code ec;
  // Exactly three levels: name, id, file.
  for (fs::directory_iterator names(root, ec), end; !ec && names != end; names.increment(ec)) {
    std::error_code inner;
    // Loose files at the top and second levels are skipped.
    if (!names->is_directory(inner)) continue;
    for (fs::directory_iterator ids(names->path(), inner); !inner && ids != end; ids.increment(inner)) {
      std::error_code leaf;
      if (!ids->is_directory(leaf)) continue;
      for (fs::directory_iterator item(ids->path(), leaf); !leaf && item != end; item.increment(leaf)) {
        std::error_code typeError;
        std::string fileName = item->path().filename().u8string();
        // rfind from position 0 is a starts-with test for the temporary prefix.
        if (!item->is_regular_file(typeError) || fileName.rfind(kTemporaryPrefix, 0) == 0) continue;
        StoredFile stored;
        stored.path = names->path().filename().u8string() + "/" + ids->path().filename().u8string() + "/" + fileName;
        // On error this overload returns the all-ones uintmax_t value as the size.
        stored.bytes = item->file_size(typeError);
        files.push_back(stored);
      }
    }
  }
  // Directory order is unspecified, so sorting gives a stable listing.
  std::sort(files.begin(), files.end(), [](const StoredFile& a, const StoredFile& b) { return a.path < b.path; });
  return files;
}

// Each of the three levels is matched through Entry, so case may differ at any of them.
fs::path FindImage(const fs::path& root, const std::string& name, const std::string& codeId) {
  fs::path folder = Entry(root, name);
  if (folder.empty()) return fs::path();
  fs::path id = Entry(folder, codeId);
  return id.empty() ? fs::path() : Entry(id, name);
}

fs::path FindDebugFile(const fs::path& root, const std::string& debugName, const std::string& debugId,
                       const std::string& name, const std::string& codeId) {
  // The debug-id layout has the same shape as an image's, so FindImage serves with debug name and
  // id in place of name and code id.
  if (!debugId.empty()) {
    fs::path byDebugId = FindImage(root, debugName, debugId);
    if (!byDebugId.empty()) return byDebugId;
  }
  fs::path folder = Entry(root, name);
  fs::path id = folder.empty() ? fs::path() : Entry(folder, codeId);
  return id.empty() ? fs::path() : Entry(id, debugName);
}

// Only folder names count; empty when the name is not stored or its folder cannot be read.
std::vector<std::string> StoredIds(const fs::path& root, const std::string& name) {
  std::vector<std::string> ids;
  fs::path folder = Entry(root, name);
  std::error_code ec;
  if (folder.empty()) return ids;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->is_directory(typeError)) ids.push_back(it->path().filename().u8string());
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace symstore
