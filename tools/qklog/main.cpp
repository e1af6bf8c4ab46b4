// qklog: the support tool for the files QK_Log writes and reads.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "utf8_arguments.h"

namespace {

// Printed for --help, -h and help, and also on stderr when no argument is given.
const char kUsage[] =
    "usage: qklog COMMAND [SUBCOMMAND] [options] [arguments]\n"
    "  log cat PATH...        a log and its archives as UTF-8, in time order\n"
    "  log stats PATH         records per thread, times, rotations, gaps, records per minute\n"
    "  asf list FILE          the top-level objects of an ASF file\n"
    "  xmp show FILE          the XMP packets of an ASF file, or a packet file, decoded\n"
    "  xmp write [options]    prints an XMP packet\n"
    "  xmp inject FILE PACKET stores a packet file in an ASF file\n"
    "  md5 [-c LIST] [FILE...] MD5 digests in md5sum's format, or checks a list\n"
    "  base64 [-d] [FILE]     Base64 encoding or decoding (standard input without FILE)\n"
    "  xml check FILE         whether the library's XML reader accepts the file, and why not\n"
    "  dump show FILE.dmp     a fault dump: exception, walked stack, modules, the log before it\n"
    "  dump list FOLDER       the fault dumps of a folder, one line each\n"
    "  report [-o FILE] PATH  one HTML page about a Log folder: timeline, machine, faults\n"
    "  symbols add STORE FILE...  files PE files and their debug files in a symbol store\n"
    "  symbols list STORE     the files of a symbol store\n"
    "  triage INBOX...        many uploads' crashes grouped by signature (table, page, JSON)\n"
    "Every command takes --help. Exit: 0 success, 1 not found or no match,\n"
    "2 bad usage or unreadable input.\n";

// One entry per command. `run` gets only the arguments after the group, or after the subcommand
// when there is one.
struct Command {
  const char* group;
  const char* name;  // null: the group is the command
  int (*run)(const Args&);
};

// Run searches this table from the first entry to the last and takes the first match.
const Command kCommands[] = {
    {"log", "cat", LogCatCommand},      {"log", "stats", LogStatsCommand},
    {"asf", "list", AsfListCommand},    {"xmp", "show", XmpShowCommand},
    {"xmp", "write", XmpWriteCommand},  {"xmp", "inject", XmpInjectCommand},
    {"md5", nullptr, Md5Command},       {"base64", nullptr, Base64Command},
    {"xml", "check", XmlCheckCommand},  {"dump", "show", DumpShowCommand},
    {"dump", "list", DumpListCommand},  {"report", nullptr, ReportCommand},
    {"symbols", "add", SymbolsAddCommand}, {"symbols", "list", SymbolsListCommand},
    {"triage", nullptr, TriageCommand},
};

// argv[1] names the group. A group with no subcommand runs at once; otherwise argv[2] must match a
// subcommand of that group.
int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(kUsage, stderr);
    return kExitBadInput;
  }
  std::string group = argv[1];
  if (group == "--help" || group == "-h" || group == "help") {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  bool groupKnown = false;
  for (const Command& command : kCommands) {
    if (group != command.group) continue;
    groupKnown = true;
    // A group-only command such as md5 runs with every argument after the group name.
    if (command.name == nullptr) return command.run(Args(argv + 2, argv + argc));
    if (argc >= 3 && std::strcmp(argv[2], command.name) == 0) {
      return command.run(Args(argv + 3, argv + argc));
    }
  }
  // "qklog log --help" or "-h" for a known group prints the general usage, since no subcommand
  // matched.
  if (groupKnown && argc >= 3 && (std::strcmp(argv[2], "--help") == 0 || std::strcmp(argv[2], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // The report names both words when a second word was given to a known group; otherwise it names
  // only the group.
  ReportError(argc >= 3 && groupKnown ? group + " " + argv[2] : group,
              groupKnown ? "unknown subcommand (see qklog --help)" : "unknown command (see qklog --help)");
  return kExitBadInput;
}

}  // namespace

// Output is prepared before any command prints, and flushed on both the normal and the exception
// path.
int main(int argc, char** argv) {
  PrepareOutput();
  int status;
  try {
    std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    // The pointers point into `arguments`, which stays alive for the whole Run call. The trailing
    // null mirrors argv's layout.
    for (std::string& argument : arguments) pointers.push_back(&argument[0]);
    pointers.push_back(nullptr);
    status = Run(static_cast<int>(arguments.size()), pointers.data());
  } catch (const std::exception& e) {
    ReportError("qklog", e.what());
    // Any std::exception escaping a command becomes exit code 2 with its message on stderr.
    status = kExitBadInput;
  }
  FlushOutput();
  return status;
}
