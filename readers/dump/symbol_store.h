// A symbol store: the PE files of every release and their split debug files,
// in the layout Microsoft's symbol servers, WinDbg, Breakpad's and Sentry's
// tools use, so that a dump of any release finds the build it came from:
//   <store>/<name>/<code id>/<name>                  the PE file (EXE, DLL)
//   <store>/<debug name>/<debug id>/<debug name>     its debug file, when the
//                                                    PE file has a CodeView record
//   <store>/<name>/<code id>/<debug name>            its debug file otherwise
// (ids: module_ids.h; the debug name is the one the PE file's .gnu_debuglink
// gives). Names and ids are matched ignoring case when looked up.
//
// Adding writes each file under a temporary name in its final folder and
// renames it into place, so that two runs adding to one store at once never
// leave a partial file under a store name; adding a file that is already
// stored changes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace symstore {

namespace fs = std::filesystem;

// Empty when `root` is a store folder (made first when `create` is set and it
// does not exist); else why not ("not a folder", "does not exist", ...).
std::string CheckStore(const fs::path& root, bool create);

struct AddResult {
  bool refused = false;               // nothing written for this file
  std::string refusal;                // why, when refused
  std::vector<std::string> stored;    // store paths written ("QK_Log.dll/5F3A1B2C188000/QK_Log.dll")
  std::vector<std::string> unchanged; // store paths that already held the same bytes
  std::vector<std::string> notes;     // the debug file not stored, and why
};

// Files a PE file and the debug file its debug link names (looked for beside
// it). A file that is no complete x86-64 PE file is refused; a debug file
// that is missing or of another build is left out with a note.
AddResult AddToStore(const fs::path& root, const fs::path& file);

struct StoredFile {
  std::string path;   // relative to the store, with "/"
  uintmax_t bytes = 0;
};
// Every stored file (temporary files of unfinished adds left out), by path.
std::vector<StoredFile> ListStore(const fs::path& root);

// The stored PE file of that name and code id, or an empty path.
fs::path FindImage(const fs::path& root, const std::string& name, const std::string& codeId);
// The stored debug file: by debug id when one is given, else under the
// module's code id; an empty path when neither is there.
fs::path FindDebugFile(const fs::path& root, const std::string& debugName, const std::string& debugId,
                       const std::string& name, const std::string& codeId);
// The code ids the store holds a file of that name under (for saying why a
// module's own build is not there).
std::vector<std::string> StoredIds(const fs::path& root, const std::string& name);

}  // namespace symstore
