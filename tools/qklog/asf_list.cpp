// qklog asf list: the top-level objects of an ASF file.
#include <cinttypes>
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "asf_file.h"
#include "output.h"
#include "xmp/asf_objects.h"

namespace {

const char kUsage[] =
    "usage: qklog asf list FILE\n"
    "Lists the top-level objects of an ASF (WMV/WMA) file: offset, size and kind\n"
    "(known GUIDs by name), and warns about an object whose size runs past the\n"
    "end of the file or is below 24 bytes, and about stray bytes at the end.\n"
    "Exit: 0 a whole chain of objects, 2 bad usage, unreadable or broken file.\n";

}  // namespace

// The table is printed before the chain is judged, so the objects read before a break are still
// listed; the exit code then says whether the chain was whole.
int AsfListCommand(const Args& args) {
  std::string path;
  int exitCode = kExitOk;
  if (!StartOneFileCommand("asf list", args, kUsage, &path, &exitCode)) return exitCode;
  AsfLayout layout;
  int status = ReadAsfFile(path, &layout);
  if (status != kExitOk) return status;
  Print("offset       size         object\n");
  for (const AsfObject& object : layout.objects) {
    const char* name = AsfObjectName(object.guid);
    char row[160];
    // Offset and size are left-aligned in 12 columns under the heading; a known GUID prints as its
    // name followed by the GUID in parentheses, an unknown one as the bare GUID, since a null name
    // empties the other three parts.
    std::snprintf(row, sizeof row, "%-12" PRIu64 " %-12" PRIu64 " %s%s%s%s\n", object.offset, object.size,
                  name ? name : "", name ? " (" : "", FormatAsfGuid(object.guid).c_str(), name ? ")" : "");
    Print(row);
  }
  return ReportAsfChain(path, layout) ? kExitOk : kExitBadInput;
}
