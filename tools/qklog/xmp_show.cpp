// qklog xmp show: the XMP packets of an ASF file, or a packet file, decoded.
#include <cstdio>

#include "asf_file.h"
#include "command_line.h"
#include "commands.h"
#include "input_file.h"
#include "output.h"
#include "qk_xmp.h"
#include "xmp_record_text.h"

namespace {

const char kUsage[] =
    "usage: qklog xmp show FILE\n"
    "FILE is an ASF file or a file holding one XMP packet. Prints each packet\n"
    "(for an ASF file: of each XMP object) and the record the library's reader\n"
    "decodes from it.\n"
    "Exit: 0 every packet has a description the reader finds, 1 no XMP object or\n"
    "a packet without one, 2 bad usage or unreadable input.\n";

// Packets larger than this are not shown (the reader takes an int length).
constexpr uint64_t kPacketLimit = 64ull << 20;

// Prints a packet and its record; false when the reader finds no description.
bool ShowPacket(const std::string& packet) {
  // The packet is echoed first and gets a newline if it lacks one, so the record's lines start on
  // a line of their own.
  Print(packet);
  if (!packet.empty() && packet.back() != '\n') Print("\n");
  XmpMetadata meta = LoadXmpMetadata(packet.data(), static_cast<int>(packet.size()));
  Print(DescribeXmpRecord(meta));
  return (meta.Flags & XmpFlagPresent) != 0;
}

}  // namespace

int XmpShowCommand(const Args& args) {
  std::string path;
  int exitCode = kExitOk;
  // On false the helper has already settled the outcome, such as help or bad usage, and exitCode
  // holds it.
  if (!StartOneFileCommand("xmp show", args, kUsage, &path, &exitCode)) return exitCode;
  int status = CheckInputFile(path);
  if (status != kExitOk) return status;

  AsfLayout layout;
  std::string error;
  // A file counts as ASF only if its layout reads and it starts with the ASF header. Anything
  // else, including a failed layout read, falls through to being treated as one packet.
  if (ReadAsfLayout(path.c_str(), &layout, &error) && StartsWithAsfHeader(layout)) {
    // A broken chain is only remembered here, so the XMP objects that were found are still shown
    // before the command exits with kExitBadInput.
    bool chainWhole = ReportAsfChain(path, layout);
    int shown = 0;
    bool allDecoded = true;
    for (const AsfObject& object : layout.objects) {
      if (!SameGuid(object.guid, kAsfXmpObjectGuid)) continue;
      char title[96];
      std::snprintf(title, sizeof title, "XMP object at offset %llu, %llu bytes:\n",
                    static_cast<unsigned long long>(object.offset), static_cast<unsigned long long>(object.size));
      Print(title);
      std::string packet;
      // A payload that cannot be read ends the command at once, and packets printed before it stay
      // printed.
      if (!ReadAsfPayload(path.c_str(), object, kPacketLimit, &packet)) {
        ReportError(path, std::string("the XMP object at offset ") + std::to_string(object.offset) +
                              " cannot be read (cut short, or larger than 64 MiB)");
        return kExitBadInput;
      }
      // From the second object on, an extra newline is printed after its title and before its
      // packet.
      if (shown++ > 0) Print("\n");
      // ShowPacket comes before the &&, so every packet is still printed after an earlier one
      // fails to decode.
      allDecoded = ShowPacket(packet) && allDecoded;
    }
    // The order of these checks sets the exit code: a broken chain wins over no XMP object, which
    // wins over a failed decode.
    if (!chainWhole) return kExitBadInput;
    if (shown == 0) {
      ReportError(path, "holds no XMP object");
      return kExitNoMatch;
    }
    if (!allDecoded) {
      ReportError(path, "a packet has no x:xmpmeta/rdf:RDF/rdf:Description the reader accepts");
      return kExitNoMatch;
    }
    return kExitOk;
  }

  // If the file is not ASF, the whole file, up to kPacketLimit, is read as one packet.
  std::string packet;
  status = ReadInputFile(path, kPacketLimit, &packet);
  if (status != kExitOk) return status;
  if (!ShowPacket(packet)) {
    ReportError(path, "neither an ASF file nor a packet with x:xmpmeta/rdf:RDF/rdf:Description");
    return kExitNoMatch;
  }
  return kExitOk;
}
