// qklog base64: Base64 with the library's codec, in the layout of base64(1).
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "input_file.h"
#include "output.h"
#include "qk_util.h"

namespace {

const char kUsage[] =
    "usage: qklog base64 [-d] [FILE]   (no FILE, or -: standard input)\n"
    "Encodes FILE with the library's Base64 codec, in lines of 76 characters, or\n"
    "with -d decodes it (line ends and blanks are skipped; anything else outside\n"
    "the alphabet, or a length that is not a multiple of 4, is refused).\n"
    "Exit: 0 done, 2 bad usage, unreadable input or invalid Base64.\n";

// Passed to ReadInputFile as the most bytes it will read: 2 GiB.
constexpr uint64_t kInputLimit = 1ull << 31;
constexpr size_t kLineChars = 76;
// A multiple of 3, so every group but the last encodes without "=" padding and the outputs of all
// calls join into one Base64 text; each full call yields 1048576 characters.
constexpr size_t kGroupBytes = 3 * 1024 * 256;  // bytes encoded per call: whole lines

bool IsAlphabet(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Encodes group by group and cuts the output into 76-character lines, carrying the column across
// groups. For 100 input bytes: 136 characters, printed as a line of 76 and a line of 60, the last
// ended by the final newline. Empty input prints nothing.
int Encode(const std::string& bytes) {
  std::vector<char> text(kGroupBytes / 3 * 4 + 1);
  size_t column = 0;
  for (size_t at = 0; at < bytes.size(); at += kGroupBytes) {
    size_t length = std::min(kGroupBytes, bytes.size() - at);
    int written = QKBase64Encode(text.data(), reinterpret_cast<const unsigned char*>(bytes.data()) + at,
                                 static_cast<int>(length));
    for (int i = 0; i < written;) {
      size_t run = std::min<size_t>(kLineChars - column, static_cast<size_t>(written - i));
      PrintBytes(text.data() + i, run);
      i += static_cast<int>(run);
      column += run;
      if (column == kLineChars) {
        Print("\n");
        column = 0;
      }
    }
  }
  if (column > 0) Print("\n");
  return kExitOk;
}

int Decode(const std::string& name, const std::string& input) {
  std::string text;
  text.reserve(input.size());
  for (size_t i = 0; i < input.size(); ++i) {
    char c = input[i];
    // Offsets in errors count these skipped bytes too, since i indexes the raw input.
    if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
    bool padding = c == '=';
    if (!IsAlphabet(c) && !padding) {
      ReportError(name, "not Base64: byte " + std::to_string(static_cast<unsigned char>(c)) + " at offset " +
                            std::to_string(i));
      return kExitBadInput;
    }
    text += c;
  }
  if (text.size() % 4 != 0) {
    ReportError(name, "not Base64: " + std::to_string(text.size()) + " characters, not a multiple of 4");
    return kExitBadInput;
  }
  size_t padding = text.find('=');
  // Allows "=" only as the last one or two characters: "QQ==" passes; "Q===" fails since padding 1
  // plus 2 is below 4, and "QQ=A" fails since a non-"=" follows the first "=".
  if (padding != std::string::npos &&
      (padding + 2 < text.size() || text.find_first_not_of('=', padding) != std::string::npos)) {
    ReportError(name, "not Base64: \"=\" inside the text");
    return kExitBadInput;
  }
  std::vector<unsigned char> bytes(kGroupBytes + 1);
  // 1048576 characters, a multiple of 4, so every chunk decodes on its own into at most
  // kGroupBytes bytes and only the last chunk can hold padding.
  const size_t chunk = kGroupBytes / 3 * 4;
  for (size_t at = 0; at < text.size(); at += chunk) {
    size_t length = std::min(chunk, text.size() - at);
    int written = QKBase64Decode(bytes.data(), text.c_str() + at, static_cast<int>(length));
    PrintBytes(bytes.data(), static_cast<size_t>(written));
  }
  return kExitOk;
}

}  // namespace

int Base64Command(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("base64", args, {}, {"-d", "--decode"}, kUsage, &line, &exitCode)) return exitCode;
  if (line.positional.size() > 1) {
    ReportError("base64", "takes at most one FILE");
    return kExitBadInput;
  }
  // "-", or no FILE, reads standard input, which error messages then name as such.
  std::string path = line.positional.empty() ? "-" : line.positional[0];
  std::string input;
  int status = ReadInputFile(path, kInputLimit, &input);
  if (status != kExitOk) return status;
  bool decode = line.Has("-d") || line.Has("--decode");
  return decode ? Decode(path == "-" ? "standard input" : path, input) : Encode(input);
}
