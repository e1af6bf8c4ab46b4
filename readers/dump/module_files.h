// ModuleFiles: the PE files of a dump's modules, looked for in symbol stores
// (--symbols, symbol_store.h: by name and code id) and in folders the user
// names (--modules). A file is taken for a module when its name matches the
// module's file name (ignoring case), it is a whole PE file, and its size of
// image and time stamp (and its CodeView record, when the dump holds one)
// match the dump's module record; anything else would unwind with the wrong
// tables. When several folders hold a file of that name, each is tried in
// the order of the folders until one matches. With the file comes its split
// debug file (.gnu_debuglink), looked for beside it, in the stores and in
// every folder, in that order, and taken only when its CRC-32 is the one the
// link names and, where both hold one, its build id is the file's. Each file
// is read at most once.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "readers/dump/minidump.h"
#include "readers/dump/pe_image.h"

class ModuleFiles {
 public:
  explicit ModuleFiles(std::vector<std::filesystem::path> folders,
                       std::vector<std::filesystem::path> stores = {});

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
  // The module's checked debug file, empty when none is at hand.
  std::filesystem::path DebugPath(const minidump::Module& module);
  // Why the module's file came without its debug file (missing, of another
  // build), empty when it came with it or links to none.
  std::string DebugNote(const minidump::Module& module);
  // The modules looked up so far whose debug files were found but all
  // refused, with the reasons: "QK_Log.dll: <path>: its CRC-32 ...", in
  // base order.
  std::vector<std::string> DebugRefusals() const;

 private:
  struct Entry {
    std::string name;  // the module's file name
    std::filesystem::path path;
    std::unique_ptr<PeImage> image;
    std::string mismatch;
    std::filesystem::path debugPath;
    std::string debugNote;
    bool debugRefused = false;  // debugNote names debug files found but refused
  };
  Entry& Find(const minidump::Module& module);
  bool FindInStores(const minidump::Module& module, Entry* entry);
  void FindInFolders(const minidump::Module& module, Entry* entry);
  // Takes the file for the module when it is the module's build; else notes why not.
  bool Take(const std::filesystem::path& file, const minidump::Module& module, Entry* entry);
  void FindDebugFile(const minidump::Module& module, Entry* entry);

  std::vector<std::filesystem::path> folders_;
  std::vector<std::filesystem::path> stores_;
  // lower-case file name -> the files of that name, in the order of the folders
  std::map<std::string, std::vector<std::filesystem::path>> byName_;
  bool listed_ = false;
  std::map<uint64_t, Entry> byBase_;
};
