#include "dump/module_files.h"

#include <algorithm>
#include <cctype>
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
        byName_.emplace(Lower(it->path().filename().u8string()), it->path());
      }
    }
  }
  Entry& entry = byBase_[module.base];
  auto file = byName_.find(Lower(module.FileName()));
  if (file == byName_.end()) return entry;
  std::vector<uint8_t> bytes;
  if (!ReadWhole(file->second, &bytes)) {
    entry.mismatch = file->second.u8string() + ": cannot be read";
    return entry;
  }
  auto image = std::make_unique<PeImage>(std::move(bytes));
  if (!image->valid()) {
    entry.mismatch = file->second.u8string() + ": not an x86-64 PE file";
  } else if (image->sizeOfImage() != module.size) {
    entry.mismatch = file->second.u8string() + ": size of image differs from the dump's";
  } else if (image->timeStamp() != module.timeStamp) {
    entry.mismatch = file->second.u8string() + ": time stamp differs from the dump's";
  } else {
    entry.path = file->second;
    entry.image = std::move(image);
  }
  return entry;
}

const PeImage* ModuleFiles::Image(const minidump::Module& module) { return Find(module).image.get(); }
fs::path ModuleFiles::Path(const minidump::Module& module) { return Find(module).path; }
std::string ModuleFiles::Mismatch(const minidump::Module& module) { return Find(module).mismatch; }
