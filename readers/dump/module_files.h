// ModuleFiles: the PE files of a dump's modules, looked for in folders the
// user names (--modules). A file is taken for a module when its name matches
// the module's file name (ignoring case) and its size of image and time stamp
// match the dump's module record; anything else would unwind with the wrong
// tables. Each file is read at most once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dump/minidump.h"
#include "dump/pe_image.h"

class ModuleFiles {
 public:
  explicit ModuleFiles(std::vector<std::filesystem::path> folders);

  // The module's image, or null when no matching file is at hand.
  const PeImage* Image(const minidump::Module& module);
  // The file the image was read from (empty when none).
  std::filesystem::path Path(const minidump::Module& module);
  // Why a file of the module's name was not taken ("size of image differs"),
  // empty when it was taken or none was found.
  std::string Mismatch(const minidump::Module& module);

 private:
  struct Entry {
    std::filesystem::path path;
    std::unique_ptr<PeImage> image;
    std::string mismatch;
  };
  Entry& Find(const minidump::Module& module);

  std::vector<std::filesystem::path> folders_;
  std::map<std::string, std::filesystem::path> byName_;  // lower-case file name -> first file found
  bool listed_ = false;
  std::map<uint64_t, Entry> byBase_;
};
