#include "dump/module_files.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// No PE file of a module is larger; a bigger file is not read whole.
constexpr uintmax_t kMaxImageFile = uintmax_t{1} << 31;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

bool ReadWhole(const fs::path& path, std::vector<uint8_t>* bytes) {
  std::error_code ec;
  uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxImageFile) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

ModuleFiles::ModuleFiles(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

ModuleFiles::Entry& ModuleFiles::Find(const minidump::Module& module) {
  auto known = byBase_.find(module.base);
  if (known != byBase_.end()) return known->second;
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
  Entry& entry = byBase_[module.base];
  entry.name = module.FileName();
  auto files = byName_.find(Lower(module.FileName()));
  if (files == byName_.end()) return entry;
  // A refused file must not hide a matching one in a later folder.
  for (const fs::path& path : files->second) {
    std::string refusal;
    std::vector<uint8_t> bytes;
    std::unique_ptr<PeImage> image;
    if (!ReadWhole(path, &bytes)) {
      refusal = "cannot be read";
    } else if (image = std::make_unique<PeImage>(std::move(bytes)); !image->valid()) {
      refusal = "not a PE file";
    } else if (image->sizeOfImage() != module.size) {
      refusal = "size of image differs from the dump's (" + Hex(image->sizeOfImage()) + ", the dump " +
                Hex(module.size) + ")";
    } else if (image->timeStamp() != module.timeStamp) {
      refusal = "time stamp differs from the dump's (" + Hex(image->timeStamp()) + ", the dump " +
                Hex(module.timeStamp) + ")";
    } else {
      entry.path = path;
      entry.image = std::move(image);
      entry.mismatch.clear();
      return entry;
    }
    entry.mismatch += (entry.mismatch.empty() ? "" : "; ") + path.u8string() + ": " + refusal;
  }
  return entry;
}

const PeImage* ModuleFiles::Image(const minidump::Module& module) { return Find(module).image.get(); }
fs::path ModuleFiles::Path(const minidump::Module& module) { return Find(module).path; }
std::string ModuleFiles::Mismatch(const minidump::Module& module) { return Find(module).mismatch; }

std::vector<std::string> ModuleFiles::Refusals() const {
  std::vector<std::string> refusals;
  for (const auto& [base, entry] : byBase_)
    if (!entry.mismatch.empty()) refusals.push_back(entry.name + ": " + entry.mismatch);
  return refusals;
}
