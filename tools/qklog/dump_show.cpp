// qklog dump show: a fault dump read, its faulting stack walked, and joined
// to what the process logged before it.
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "dump_json.h"
#include "output.h"
#include "readers/dump/access_detail.h"
#include "readers/dump/dump_analysis.h"
#include "readers/dump/exception_names.h"
#include "readers/dump/module_ids.h"
#include "readers/dump/symbol_store.h"
#include "readers/dump/system_text.h"
#include "readers/pipeline/process_dump.h"
#include "reading.h"

namespace {

// The options described here are the same ones DumpShowCommand passes to StartCommand. An option
// added to one needs adding to the other.
const char kUsage[] =
    "usage: qklog dump show [--json] [--symbols STORE]... [--modules DIR]... [--all-threads] FILE.dmp\n"
    "A minidump that SEHExceptionFilter (or another writer) wrote, x86-64, x86 or ARM64:\n"
    "the system, the exception (for an access violation also read/write/execute\n"
    "and the address), the faulting thread's stack, walked from the exception's\n"
    "context, and the modules with their code ids (and debug ids where the dump\n"
    "holds a CodeView record).\n"
    "  --symbols STORE a symbol store (qklog symbols add): each module's own build,\n"
    "                  found by name and code id, with its debug file\n"
    "  --modules DIR   folders holding the modules' PE files (EXE, DLL): a file of a\n"
    "                  module's name whose size of image and time stamp match is read\n"
    "                  for its unwind tables (frames marked cfi, else found by stack\n"
    "                  scanning: scan) and its exports (module!Name+0x1f); a\n"
    "                  module's debug file is looked for beside its file, in the\n"
    "                  stores and in every folder\n"
    "  --all-threads   every thread's stack\n"
    "  --json          the same as JSON, in the field names of rust-minidump's\n"
    "                  minidump-stackwalk, with thread_id on every thread and log {}\n"
    "When the dump lies in a log folder, its FaultReport.txt line, the banner of the\n"
    "process's log and the last 20 records of the faulting thread and of the process.\n"
    "What was read past (a file refused, memory stored twice) follows under notes:.\n"
    "Exit: 0 done, 2 bad usage, unreadable input, or a damaged dump (what could be\n"
    "read is printed, then the reasons).\n";

// Addresses in full width: 16 digits, 8 for an x86 process.
std::string Address(uint64_t value, bool x86) {
  // "0x", 16 digits and the terminating NUL take 19 bytes, so 24 leaves room.
  char text[24];
  // The width comes from the argument: 8 for x86, 16 otherwise. It is a minimum, not a cut: in an
  // x86 dump, 0x1234 prints as 0x00001234, and a value wider than 8 digits prints in full.
  std::snprintf(text, sizeof text, "0x%0*llx", x86 ? 8 : 16, static_cast<unsigned long long>(value));
  return text;
}

// Needs dump.exception to be set; callers check that first. The result is "name (code)", or "code
// C" when the exception has no name, followed by any detail.
std::string ExceptionText(const minidump::Minidump& dump) {
  const minidump::Exception& exception = *dump.exception;
  DumpOs os = DumpOsOf(dump);
  // Without system info the processor architecture passed is 0.
  ExceptionNaming naming = NameException(exception, os, dump.system ? dump.system->processorArchitecture : 0);
  std::string text = naming.name.empty() ? "code " + naming.code : naming.name + " (" + naming.code + ")";
  if (!naming.detail.empty()) text += ": " + naming.detail;
  // Computed from the code and parameters alone. Its result is used only for Windows dumps.
  AccessDetail detail = AccessViolationDetail(exception.code, exception.parameters);
  if (os == DumpOs::kWindows && detail.present) {
    // The separator is ": " when nothing followed the name yet and ", " after a naming detail.
    text += (naming.detail.empty() ? ": " : ", ") + std::string(detail.kind) + " at " + HexText(detail.address);
  } else if (os != DumpOs::kWindows && !naming.detail.empty() &&
             (naming.name == "SIGSEGV" || naming.name == "SIGBUS" || naming.name == "EXC_BAD_ACCESS")) {
    // Signals and Mach exceptions keep the address touched in the exception's address.
    text += " at " + HexText(exception.address);
  }
  return text;
}

// One line per frame: the index right-aligned in 3 places, the pc in full width, the trust name
// padded to 7, then the location. The last line gives the reason the walk ended.
void PrintThread(const ThreadReport& thread, bool x86, std::string* text) {
  for (size_t i = 0; i < thread.frames.size(); ++i) {
    const FrameReport& frame = thread.frames[i];
    // Holds the indent, index, 18-character address and trust name. snprintf cuts a longer head
    // rather than overflowing.
    char head[64];
    std::snprintf(head, sizeof head, "  %3zu  %s  %-7s  ", i, Address(frame.frame.pc, x86).c_str(),
                  FrameTrustName(frame.frame.trust));
    *text += head + frame.Location();
    // A line number is shown only when it is positive. Otherwise the file name stands alone.
    if (!frame.file.empty()) *text += "  " + frame.file + (frame.line > 0 ? ":" + std::to_string(frame.line) : "");
    *text += "\n";
  }
  *text += "  (" + thread.end + ")\n";
}

// Which files a module was read from, or why none was taken; nothing for a
// module no folder or store holds a file of.
void PrintModuleFiles(const minidump::Module& module, ModuleFiles* files, std::string* text) {
  // A non-null image means a file was taken for the module. Otherwise the mismatch text, if any,
  // says why a candidate was refused.
  if (files->Image(module) != nullptr) {
    *text += "      file: " + files->Path(module).u8string() + "\n";
    if (!files->DebugPath(module).empty()) *text += "      debug file: " + files->DebugPath(module).u8string() + "\n";
    if (!files->DebugNote(module).empty()) *text += "      no debug file: " + files->DebugNote(module) + "\n";
  } else if (!files->Mismatch(module).empty()) {
    *text += "      no file taken: " + files->Mismatch(module) + "\n";
  }
}

// Sections come in a fixed order: dump, system, process, exception, walked threads, modules, fault
// report and log, notes, problems. The fault report and log appear only when a join is given.
std::string RenderText(const std::string& path, const DumpFile& file, const DumpAnalysis& analysis,
                       const FaultLogJoin* join, ModuleFiles* files) {
  const minidump::Minidump& dump = file.dump;
  const bool x86 = dump.IsX86();
  std::string text = "dump: " + path + "\n";
  if (dump.system) {
    const minidump::SystemInfo& system = *dump.system;
    const std::string cpu = CpuInfo(system);  // none for ARM64: no CPUID to tell
    text += "system: " + OsName(system) + " " + OsVersion(system) + ", " + CpuArch(system) + ", " +
            std::to_string(system.processorCount) + " processors" + (cpu.empty() ? "" : ", " + cpu) + "\n";
  }
  // A process id of 0 is printed as "unknown".
  uint32_t pid = file.ProcessId();
  text += "process: " + (pid != 0 ? std::to_string(pid) : std::string("unknown")) + "\n";
  if (dump.exception) {
    text += "exception: " + ExceptionText(dump) + "\n";
    text += "  at " + Address(dump.exception->address, x86);
    // Inside a module, the address is also shown as module+offset from the module's base.
    if (const minidump::Module* module = dump.ModuleAt(dump.exception->address))
      text += " (" + module->FileName() + "+" + HexText(dump.exception->address - module->base) + ")";
    text += "\n";
  } else {
    text += "exception: none in the dump\n";
  }
  for (size_t i = 0; i < analysis.threads.size(); ++i) {
    const ThreadReport& thread = analysis.threads[i];
    // Threads the analysis did not walk are left out entirely.
    if (!thread.walked) continue;
    // crashingThread is an index into analysis.threads, not a thread id. It is compared with the
    // loop index.
    bool faulting = static_cast<int>(i) == analysis.crashingThread;
    text += std::string(faulting ? "faulting thread " : "thread ") + std::to_string(thread.id) + ":\n";
    PrintThread(thread, x86, &text);
  }
  text += "modules:\n";
  for (const minidump::Module& module : dump.modules) {
    std::string version = ModuleVersion(module);
    text += "  " + Address(module.base, x86) + "-" + Address(module.end(), x86) + "  " + module.FileName() +
            (version.empty() ? "" : "  " + version) + "  code id " + ModuleCodeId(module);
    // The debug id appears only when the module has one, and its debug file name is added in
    // parentheses when known.
    if (!ModuleDebugId(module).empty())
      text += "  debug id " + ModuleDebugId(module) +
              (ModuleDebugFile(module).empty() ? "" : " (" + ModuleDebugFile(module) + ")");
    text += "\n";
    PrintModuleFiles(module, files, &text);
  }
  // With no join, neither the fault report nor the log section is printed.
  if (join != nullptr) {
    text += "fault report: ";
    // A dash stands in when the report held no matching line. The note, if any, then says why.
    text += join->hasReportLine ? join->reportLine : "-";
    if (!join->reportNote.empty()) text += "  (" + join->reportNote + ")";
    text += "\n";
    if (!join->joined) {
      text += "log: " + join->note + "\n";
    } else {
      text += "log: " + join->logName + (join->note.empty() ? "" : "  (" + join->note + ")") + "\n";
      text += "banner:\n";
      for (const std::string& entry : join->banner) text += "  | " + entry + "\n";
      // The heading uses the thread id at the analysis's crashing-thread index.
      text += "last records of thread " + std::to_string(analysis.threads[analysis.crashingThread].id) + ":\n";
      for (const std::string& record : join->threadRecords) text += "  " + record + "\n";
      text += "last records of the process:\n";
      for (const std::string& record : join->processRecords) text += "  " + record + "\n";
    }
  }
  // Notes from reading the dump come first, then those from the analysis.
  if (!dump.notes.empty() || !analysis.notes.empty()) {
    text += "notes:\n";
    for (const std::string& note : dump.notes) text += "  " + note + "\n";
    for (const std::string& note : analysis.notes) text += "  " + note + "\n";
  }
  // The same problems are also reported on stderr by DumpShowCommand after printing.
  if (!dump.problems.empty()) {
    text += "problems:\n";
    for (const std::string& problem : dump.problems) text += "  " + problem + "\n";
  }
  return text;
}

}  // namespace

// Parses the options, reads the dump and checks every symbol store before any work. It then
// processes the dump, renders text or JSON, and picks the exit code.
int DumpShowCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  // A false return means the command is done, for help or bad usage, with exitCode already set.
  if (!StartCommand("dump show", args, {"--modules", "--symbols"}, {"--json", "--all-threads"}, kUsage, &line,
                    &exitCode))
    return exitCode;
  // Exactly one dump is taken. Zero or several paths are bad usage.
  if (line.positional.size() != 1) {
    ReportError("dump show", "takes one FILE.dmp (see qklog dump show --help)");
    return kExitBadInput;
  }
  const std::string& path = line.positional[0];
  DumpFile file;
  // ReadDumpOrReport reports its own failure, so its status is simply passed on.
  int status = ReadDumpOrReport(path, &file);
  if (status != kExitOk) return status;
  std::vector<std::filesystem::path> folders;
  for (const std::string& folder : line.All("--modules")) folders.emplace_back(std::filesystem::u8path(folder));
  std::vector<std::filesystem::path> stores;
  // Each store is checked before any is used. The first bad store stops the command with
  // kExitBadInput.
  for (const std::string& store : line.All("--symbols")) {
    std::string problem = symstore::CheckStore(std::filesystem::u8path(store), false);
    if (!problem.empty()) {
      ReportError(store, problem);
      return kExitBadInput;
    }
    stores.emplace_back(std::filesystem::u8path(store));
  }
  // The same ModuleFiles object is passed to ProcessDump and then to rendering. Rendering reads
  // back which file each module was taken from.
  ModuleFiles modules(folders, stores);
  bool json = line.Has("--json");
  // Made from the dump's path. Its join() passed to rendering may be null, in which case no log
  // section is printed.
  FolderLogJoin logs(std::filesystem::u8path(path));
  // The JSON form lists every thread, as minidump-stackwalk does.
  ProcessedDump processed = ProcessDump(file, &modules, json || line.Has("--all-threads"), &logs);
  // Problems found while processing set the status, but printing still goes ahead.
  status = ReportProblems(processed.problems);
  // Output is printed before the damaged-dump error, so what could be read appears first.
  Print(json ? RenderDumpJson(file, processed.analysis, logs.join(), &modules)
             : RenderText(path, file, processed.analysis, logs.join(), &modules));
  // A damaged dump overrides any other status. Only the first problem is named: with 3 problems
  // the message ends "(and 2 more)".
  if (!file.dump.problems.empty()) {
    ReportError(path, "damaged dump: " + file.dump.problems[0] +
                          (file.dump.problems.size() > 1 ? " (and " + std::to_string(file.dump.problems.size() - 1) + " more)" : ""));
    return kExitBadInput;
  }
  return status;
}
