// qklog xmp inject: stores a packet file in an ASF file through InjectAsfXmp.
#include <filesystem>
#include <system_error>

#include "asf_file.h"
#include "command_line.h"
#include "commands.h"
#include "input_file.h"
#include "output.h"
#include "progress_line.h"
#include "qk_xmp.h"

namespace {

const char kUsage[] =
    "usage: qklog xmp inject [--tolerate-truncated] FILE PACKET\n"
    "Stores the bytes of the file PACKET in the ASF file FILE as a new top-level XMP\n"
    "object, in front of its index objects (or at its end), with the library's\n"
    "InjectAsfXmp, and reports the outcome. If the call fails and the tail of FILE\n"
    "was kept in FILE.index.tail.tmp, says so.\n"
    "  --tolerate-truncated  go ahead when the last object runs past the end of FILE\n"
    "Exit: 0 stored, 2 bad usage, unreadable input, or the call failed.\n";

// Passed to ReadInputFile as the size limit for PACKET.
constexpr uint64_t kPacketLimit = 64ull << 20;
// Appended to FILE to name the file where a failed call may have kept the tail of FILE.
const char kSpoolSuffix[] = ".index.tail.tmp";

bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::u8path(path), ec);
}

}  // namespace

// Checks everything that would make the call fail or lose data before making it: a non-empty
// packet, an object chain the call can take, and no spool left from an earlier failure. It then
// runs InjectAsfXmp under a progress line that shows the time taken.
int XmpInjectCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("xmp inject", args, {}, {"--tolerate-truncated"}, kUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() != 2) {
    ReportError("xmp inject", "takes FILE and PACKET (see qklog xmp inject --help)");
    return kExitBadInput;
  }
  const std::string& path = line.positional[0];
  bool tolerate = line.Has("--tolerate-truncated");
  std::string packet;
  int status = ReadInputFile(line.positional[1], kPacketLimit, &packet);
  if (status != kExitOk) return status;
  if (packet.empty()) {
    ReportError(line.positional[1], "is empty: there is no packet to store");
    return kExitBadInput;
  }

  // Say why the call would fail before making it.
  AsfLayout layout;
  status = ReadAsfFile(path, &layout);
  if (status != kExitOk) return status;
  // A size below the header always stops the command. An object that runs past the end stops it
  // unless --tolerate-truncated allows appending at the end.
  if (layout.chain == AsfChain::SizeBelowHeader || (layout.chain == AsfChain::RunsPastEnd && !tolerate)) {
    ReportAsfChain(path, layout);
    ReportError(path, "not tagged" + std::string(layout.chain == AsfChain::RunsPastEnd
                                                     ? " (--tolerate-truncated appends the object at the end)"
                                                     : ""));
    return kExitBadInput;
  }
  const std::string spool = path + kSpoolSuffix;
  // Refuses instead of letting a new call overwrite a spool that may hold the only copy of the
  // tail.
  if (Exists(spool)) {
    ReportError(path, "not tagged: " + spool +
                          " exists and may hold the only copy of the file's tail from an earlier failed call");
    return kExitBadInput;
  }

  std::error_code ec;
  // When the size cannot be read, the total becomes 0, so the line is not shown; the call still
  // runs.
  uint64_t size = std::filesystem::file_size(std::filesystem::u8path(path), ec);
  bool stored = false;
  {
    ProgressLine progress("xmp inject", ec ? 0 : size, kLongFileBytes);
    RunWithProgress(&progress, [&] {
      stored = InjectAsfXmp(path.c_str(), reinterpret_cast<const uint8_t*>(packet.data()), packet.size(),
                            tolerate ? 1 : 0);
    });
  }
  // The progress scope has ended by now, so the line is finished before this report reaches
  // stderr.
  if (!stored) {
    std::string reason = "not tagged: InjectAsfXmp failed";
    // The spool is named only when it exists now, since it was checked to be absent before the
    // call.
    if (Exists(spool)) reason += "; the tail of the file was kept in " + spool;
    ReportError(path, reason);
    return kExitBadInput;
  }
  // The 24 bytes are the ASF object header: a 16-byte GUID followed by an 8-byte size.
  Print(path + ": XMP object of " + std::to_string(packet.size() + 24) + " bytes stored (" +
        std::to_string(packet.size()) + " bytes of packet)\n");
  return kExitOk;
}
