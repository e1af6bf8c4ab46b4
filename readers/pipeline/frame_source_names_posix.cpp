#include "readers/pipeline/frame_source_names.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr char kSymbolizer[] = "llvm-symbolizer";

// Runs the program with arguments and returns what it printed; empty when it
// could not run.
std::string Capture(const std::vector<std::string>& args) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t child;
  int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[1]);
  std::string out;
  if (spawned == 0) {
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
    int status;
    waitpid(child, &status, 0);
  }
  close(pipeEnds[0]);
  return out;
}

// The address asked for a frame: a return address names the call before it.
uint64_t LookupOffset(const FrameReport& frame) {
  bool exact = frame.frame.trust == FrameTrust::kContext || frame.moduleOffset == 0;
  return frame.moduleOffset - (exact ? 0 : 1);
}

}  // namespace

void AddSourceNames(DumpAnalysis* analysis, ModuleFiles* modules) {
  // The frames of each module file, asked in one run.
  std::map<std::string, std::vector<FrameReport*>> byFile;
  for (ThreadReport& thread : analysis->threads) {
    for (FrameReport& frame : thread.frames) {
      if (frame.frame.module == nullptr) continue;
      // The checked debug file itself when there is one: in a store it need
      // not lie beside its module, where llvm-symbolizer would look for it.
      std::string path = modules->DebugPath(*frame.frame.module).string();
      if (path.empty()) path = modules->Path(*frame.frame.module).string();
      if (!path.empty()) byFile[path].push_back(&frame);
    }
  }
  for (auto& [path, frames] : byFile) {
    std::vector<std::string> args = {kSymbolizer, "--obj=" + path, "--relative-address", "--no-inlines",
                                     "--output-style=LLVM"};
    for (const FrameReport* frame : frames) args.push_back(HexText(LookupOffset(*frame)));
    std::istringstream out(Capture(args));
    // Per address: the function, then "file:line:column", then an empty line.
    for (FrameReport* frame : frames) {
      std::string function, where, blank;
      if (!std::getline(out, function) || !std::getline(out, where)) break;
      std::getline(out, blank);
      if (function != "??" && !function.empty() && function != frame->function) {
        frame->function = function;
        frame->functionOffset = 0;
        frame->hasFunctionOffset = false;
      }
      // "file:line:column"; the file may hold colons of its own.
      size_t columnAt = where.rfind(':');
      if (columnAt == std::string::npos || columnAt == 0) continue;
      size_t lineAt = where.rfind(':', columnAt - 1);
      if (lineAt == std::string::npos) continue;
      std::string file = where.substr(0, lineAt);
      int line = std::atoi(where.c_str() + lineAt + 1);
      if (file != "??" && line > 0) {
        frame->file = file;
        frame->line = line;
      }
    }
  }
}
