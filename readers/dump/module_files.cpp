/*
 * Finds, for each dump module, the PE file it was built as and that file's split debug file, and
 * caches the result per module base in byBase_. Every public accessor goes through Find. The first
 * lookup of a base searches the stores, then the folders only when no store file was taken, then
 * the debug file only when an image was taken; later lookups return the cached Entry, failures
 * included. Take is the one gate that installs an image or appends a reason to the entry's
 * mismatch text. The folders are listed into byName_ once, on the first folder search.
 */
#include "readers/dump/module_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "readers/dump/debug_file_match.h"
#include "readers/dump/file_bytes.h"
#include "readers/dump/module_ids.h"
#include "readers/dump/pe_debug_info.h"
#include "readers/dump/symbol_store.h"

namespace fs = std::filesystem;

namespace {

// Each byte goes to tolower as an unsigned char, so the bytes of UTF-8 names are never passed as
// negative values.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Lower-case hex with a prefix, e.g. 0x188000 gives "0x188000"; 16 bytes hold "0x", eight digits
// and the NUL.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

}  // namespace

ModuleFiles::ModuleFiles(std::vector<fs::path> folders, std::vector<fs::path> stores)
    : folders_(std::move(folders)), stores_(std::move(stores)) {}

ModuleFiles::Entry& ModuleFiles::Find(const minidump::Module& module) {
  auto known = byBase_.find(module.base);
  if (known != byBase_.end()) return known->second;
  // operator[] inserts the entry before any search, so a module whose files were all refused or
  // missing is still cached, and it is not searched again; std::map keeps this reference valid
  // while the searches insert nothing into byBase_.
  Entry& entry = byBase_[module.base];
  entry.name = module.FileName();
  if (!FindInStores(module, &entry)) FindInFolders(module, &entry);
  if (entry.image) FindDebugFile(module, &entry);
  return entry;
}

// The checks run in order and the first failing one gives the reason. The image is kept only when
// all pass; a file that cannot be read leaves it null.
bool ModuleFiles::Take(const fs::path& file, const minidump::Module& module, Entry* entry) {
  std::vector<uint8_t> bytes;
  std::string why;
  std::unique_ptr<PeImage> image;
  if (!ReadFileBytes(file, &bytes)) {
    why = "cannot be read";
  } else {
    image = std::make_unique<PeImage>(std::move(bytes));
    // This is read before the validity check; on an invalid image ReadPeDebugInfo returns an empty
    // info, so the debug id test below is then never reached.
    PeDebugInfo info = ReadPeDebugInfo(*image);
    if (!image->valid()) {
      why = "not a PE file";
    } else if (!image->truncation().empty()) {
      why = "a truncated PE file (" + image->truncation() + ")";
    } else if (image->sizeOfImage() != module.size) {
      why = "size of image differs from the dump's (" + Hex(image->sizeOfImage()) + ", the dump " +
            Hex(module.size) + ")";
    } else if (image->timeStamp() != module.timeStamp) {
      why = "time stamp differs from the dump's (" + Hex(image->timeStamp()) + ", the dump " +
            Hex(module.timeStamp) + ")";
    } else if (!ModuleDebugId(module).empty() && info.hasCodeView && info.DebugIdText() != ModuleDebugId(module)) {
      why = "its debug id " + info.DebugIdText() + " differs from the dump's " + ModuleDebugId(module);
    }
  }
  // Reasons from several candidate files pile up in one string, joined by "; ".
  if (!why.empty()) {
    if (!entry->mismatch.empty()) entry->mismatch += "; ";
    entry->mismatch += file.u8string() + ": " + why;
    return false;
  }
  entry->path = file;
  entry->image = std::move(image);
  // Success drops the reasons of files refused before, so Refusals lists only modules whose files
  // were all refused.
  entry->mismatch.clear();
  return true;
}

// Each store is asked by file name and code id; a refused file lets the search go on to the next
// store. It returns true only when a file was taken.
bool ModuleFiles::FindInStores(const minidump::Module& module, Entry* entry) {
  const std::string codeId = ModuleCodeId(module);
  for (const fs::path& store : stores_) {
    fs::path file = symstore::FindImage(store, module.FileName(), codeId);
    if (!file.empty() && Take(file, module, entry)) return true;
    if (file.empty()) {
      // Only a store that holds other builds of the module says why it was no help.
      std::vector<std::string> ids = symstore::StoredIds(store, module.FileName());
      if (ids.empty()) continue;
      std::string held;
      for (const std::string& id : ids) held += (held.empty() ? "" : ", ") + id;
      if (!entry->mismatch.empty()) entry->mismatch += "; ";
      entry->mismatch += store.u8string() + ": no " + module.FileName() + " of code id " + codeId +
                         " (the store holds it as " + held + ": other builds)";
    }
  }
  return false;
}

void ModuleFiles::FindInFolders(const minidump::Module& module, Entry* entry) {
  // The listing is shared by all modules, so it is done once. A folder that cannot be listed, or
  // stops listing with an error, adds what was read so far. Entries whose type cannot be read
  // count as not regular files.
  if (!listed_) {
    listed_ = true;
    for (const fs::path& folder : folders_) {
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) continue;
        byName_[Lower(it->path().filename().u8string())].push_back(it->path());
      }
    }
  }
  auto files = byName_.find(Lower(module.FileName()));
  if (files == byName_.end()) return;
  // A refused file must not hide a matching one in a later folder.
  for (const fs::path& file : files->second)
    if (Take(file, module, entry)) return;
}

// Only an image with a .gnu_debuglink section is given a debug file. Store candidates may be empty
// paths; these, and paths that are not regular files, are skipped below.
void ModuleFiles::FindDebugFile(const minidump::Module& module, Entry* entry) {
  PeDebugInfo info = ReadPeDebugInfo(*entry->image);
  if (!info.hasDebugLink) return;
  // Beside the file first (a build's folder, or the store's code id folder),
  // then the stores, then every --modules folder: a copy of a binary is often
  // taken without its debug file, which still lies in the build's folder.
  const fs::path link = fs::u8path(info.debugLink);
  std::vector<fs::path> candidates = {entry->path.parent_path() / link};
  for (const fs::path& store : stores_) {
    candidates.push_back(symstore::FindDebugFile(store, info.debugLink, info.DebugIdText(), module.FileName(),
                                                 ModuleCodeId(module)));
  }
  for (const fs::path& folder : folders_) candidates.push_back(folder / link);
  std::vector<fs::path> tried;
  std::string refused;
  for (const fs::path& candidate : candidates) {
    std::error_code ec;
    if (candidate.empty() || !fs::is_regular_file(candidate, ec)) continue;
    // One file named twice (its module's folder is also a --modules folder) is checked once.
    bool seen = std::any_of(tried.begin(), tried.end(), [&candidate](const fs::path& before) {
      std::error_code same;
      // When the two paths cannot be compared, they are treated as different files, so the file is
      // checked again.
      return fs::equivalent(before, candidate, same);
    });
    if (seen) continue;
    tried.push_back(candidate);
    std::string mismatch = DebugFileMismatch(candidate, info);
    // The first accepted candidate wins; a candidate refused earlier leaves its reason in the
    // local refused string only, which is then dropped.
    if (mismatch.empty()) {
      entry->debugPath = candidate;
      return;
    }
    refused += (refused.empty() ? "" : "; ") + mismatch;
  }
  // debugRefused is set only when at least one existing file was refused. Otherwise the note says
  // the link's file was not found in any place searched.
  entry->debugRefused = !refused.empty();
  entry->debugNote = !refused.empty() ? refused
                                      : info.debugLink + " is neither beside " + entry->path.u8string() +
                                            (folders_.empty() ? "" : " nor in a --modules folder") +
                                            (stores_.empty() ? "" : " nor in a store");
}

// Any of these accessors may start the whole search for a module not yet looked up.
const PeImage* ModuleFiles::Image(const minidump::Module& module) { return Find(module).image.get(); }
fs::path ModuleFiles::Path(const minidump::Module& module) { return Find(module).path; }
std::string ModuleFiles::Mismatch(const minidump::Module& module) { return Find(module).mismatch; }
fs::path ModuleFiles::DebugPath(const minidump::Module& module) { return Find(module).debugPath; }
std::string ModuleFiles::DebugNote(const minidump::Module& module) { return Find(module).debugNote; }

// byBase_ is a std::map, so the list comes in ascending base order.
std::vector<std::string> ModuleFiles::Refusals() const {
  std::vector<std::string> refusals;
  for (const auto& [base, entry] : byBase_)
    if (!entry.mismatch.empty()) refusals.push_back(entry.name + ": " + entry.mismatch);
  return refusals;
}

std::vector<std::string> ModuleFiles::DebugRefusals() const {
  std::vector<std::string> refusals;
  for (const auto& [base, entry] : byBase_)
    if (entry.debugRefused) refusals.push_back(entry.name + ": " + entry.debugNote);
  return refusals;
}
