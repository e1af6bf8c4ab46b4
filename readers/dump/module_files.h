// ModuleFiles: the PE files of a dump's modules, looked for in folders the
// user names (--modules). A file is taken for a module when its name matches
// the module's file name (ignoring case) and its size of image and time stamp
// match the dump's module record; anything else would unwind with the wrong
// tables. When several folders hold a file of that name, each is tried in
// the order of the folders until one matches. Each file is read at most once.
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
  // Why the files of the module's name were not taken ("<path>: size of
  // image differs from the dump's"; several joined by "; "), empty when one
  // was taken or none was found.
  std::string Mismatch(const minidump::Module& module);
  // The modules looked up so far whose files were all refused, with the
  // reasons: "host.exe: <path>: time stamp differs from the dump's", in
  // base order.
  std::vector<std::string> Refusals() const;

 private:
  struct Entry {
    std::string name;  // the module's file name
    std::filesystem::path path;
    std::unique_ptr<PeImage> image;
    std::string mismatch;
  };
  Entry& Find(const minidump::Module& module);

  std::vector<std::filesystem::path> folders_;
  // lower-case file name -> the files of that name, in the order of the folders
  std::map<std::string, std::vector<std::filesystem::path>> byName_;
  bool listed_ = false;
  std::map<uint64_t, Entry> byBase_;
};
