// qklog symbols add / list: a symbol store of every release's PE files and
// their debug files, which `dump show --symbols` reads (dump/symbol_store.h).
#include <filesystem>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "readers/dump/symbol_store.h"

namespace {

namespace fs = std::filesystem;

const char kAddUsage[] =
    "usage: qklog symbols add STORE FILE...\n"
    "Files each PE file (EXE, DLL) in the symbol store STORE (a folder, made when\n"
    "missing) as STORE/<name>/<code id>/<name>, and the debug file its\n"
    ".gnu_debuglink names, found beside it, as STORE/<debug name>/<debug id>/<debug\n"
    "name> when the file has a CodeView record (a build id), else beside it under\n"
    "its code id. The layout of Microsoft's symbol servers; `qklog dump show\n"
    "--symbols STORE` finds each module's own build there.\n"
    "A file already stored changes nothing; a file that is no whole x86-64 PE file\n"
    "is refused and nothing of it written; a debug file of another build is left\n"
    "out. Files are written under temporary names and renamed into place, so runs\n"
    "may add to one store at once.\n"
    "Exit: 0 every file stored, 1 some debug file missing or of another build,\n"
    "2 bad usage, a store that is no folder, or a file refused.\n";

const char kListUsage[] =
    "usage: qklog symbols list STORE\n"
    "Every file of the symbol store: its path in the store and its size.\n"
    "Exit: 0 done, 2 bad usage or a store that is no folder.\n";

}  // namespace

// Stores each FILE in turn. A refused file is reported and skipped, and the rest are still stored.
// The status becomes 2 once any file is refused; otherwise it becomes 1 once any note appears;
// otherwise it stays 0.
int SymbolsAddCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("symbols add", args, {}, {}, kAddUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() < 2) {
    ReportError("symbols add", "takes a STORE and at least one FILE (see qklog symbols add --help)");
    return kExitBadInput;
  }
  const fs::path store = fs::u8path(line.positional[0]);
  // Called with true here, whereas the list command and triage, which only read a store, pass
  // false.
  std::string problem = symstore::CheckStore(store, true);
  if (!problem.empty()) {
    ReportError(line.positional[0], problem);
    return kExitBadInput;
  }
  int status = kExitOk;
  for (size_t i = 1; i < line.positional.size(); ++i) {
    const std::string& name = line.positional[i];
    symstore::AddResult result = symstore::AddToStore(store, fs::u8path(name));
    if (result.refused) {
      ReportError(name, result.refusal);
      status = kExitBadInput;
      continue;
    }
    // Stored and unchanged paths go to standard output and notes go to stderr, so standard output
    // lists only what the store now holds.
    for (const std::string& path : result.stored) Print("stored " + path + "\n");
    for (const std::string& path : result.unchanged) Print("already stored " + path + "\n");
    for (const std::string& note : result.notes) {
      ReportError(name, note);
      // A note raises the status to 1 only from 0; it never lowers a 2 left by an earlier refusal.
      if (status == kExitOk) status = kExitNoMatch;
    }
  }
  return status;
}

int SymbolsListCommand(const Args& args) {
  std::string path;
  int exitCode = kExitOk;
  if (!StartOneFileCommand("symbols list", args, kListUsage, &path, &exitCode)) return exitCode;
  const fs::path store = fs::u8path(path);
  // A store that is no folder fails here with exit 2, and nothing is listed.
  std::string problem = symstore::CheckStore(store, false);
  if (!problem.empty()) {
    ReportError(path, problem);
    return kExitBadInput;
  }
  for (const symstore::StoredFile& file : symstore::ListStore(store))
    Print(file.path + "  " + std::to_string(file.bytes) + " bytes\n");
  return kExitOk;
}
