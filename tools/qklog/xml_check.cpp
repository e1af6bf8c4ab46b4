// qklog xml check: whether XMLParse::Load accepts a file, and if not, why.
#include <tinyxml.h>

#include "command_line.h"
#include "commands.h"
#include "input_file.h"
#include "output.h"
#include "xml/xml_screen.h"
#include "xml_load.h"

namespace {

const char kUsage[] =
    "usage: qklog xml check FILE\n"
    "Says whether the library's XML reader (XMLParse::Load) accepts FILE, and if\n"
    "not, why: its size, its nesting depth (at most 256 elements), its encoding,\n"
    "or TinyXML's error with line and column. Also says how its text is read:\n"
    "as UTF-8 when it is UTF-8, else byte by byte in the ANSI code page.\n"
    "Exit: 0 accepted, 1 refused, 2 bad usage or unreadable file.\n";

// What the loader reads whole into memory; larger files are not worth a try.
constexpr uint64_t kSizeLimit = 1ull << 30;

// The reason the loader refuses the bytes, or empty when it accepts them:
// the same steps as XMLParse::Load (screening, then TinyXML's parse of the
// text with its line ends normalised).
std::string RefusalReason(const std::string& bytes, std::string* notes) {
  if (bytes.empty()) return "the file is empty";
  const std::string text = NormaliseLineEnds(bytes.data(), bytes.size());
  XmlScreen screen = ScreenXmlText(text);
  // Judged on the text that is parsed: bytes after a NUL play no part.
  *notes += screen.utf8 ? "encoding: UTF-8, read as UTF-8\n"
                        : "encoding: not UTF-8, read byte by byte in the ANSI code page\n";
  if (!screen.accept) {
    return "elements nest deeper than " + std::to_string(kMaxXmlDepth) + " levels (the reader's limit)";
  }
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 && !screen.utf8) {
    return "encoding: it begins with a UTF-8 byte-order mark but is not UTF-8";
  }
  if (text.size() < bytes.size() && bytes.find('\0') != std::string::npos) {
    *notes += "the text ends at a NUL byte (offset " + std::to_string(bytes.find('\0')) + ")\n";
  }
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, screen.encoding);
  if (!document.Error()) return "";
  return std::string("TinyXML: ") + document.ErrorDesc() + " at line " + std::to_string(document.ErrorRow()) +
         ", column " + std::to_string(document.ErrorCol());
}

}  // namespace

int XmlCheckCommand(const Args& args) {
  std::string path;
  int exitCode = kExitOk;
  if (!StartOneFileCommand("xml check", args, kUsage, &path, &exitCode)) return exitCode;
  std::string bytes;
  int status = ReadInputFile(path, kSizeLimit, &bytes);
  if (status != kExitOk) return status;
  std::string notes;
  std::string reason = RefusalReason(bytes, &notes);
  std::optional<bool> library = LibraryLoads(path);
  if (library && *library != reason.empty()) {
    // The library's verdict is the answer; the reason may then be vague.
    reason = *library ? "" : "XMLParse::Load refuses it (" + (reason.empty() ? "reason unknown" : reason) + ")";
  }
  Print(notes);
  if (reason.empty()) {
    Print(path + ": accepted\n");
    return kExitOk;
  }
  Print(path + ": refused: " + reason + "\n");
  return kExitNoMatch;
}
