// qklog xmp write: prints the packet the library writes for a record.
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "output.h"
#include "qk_xmp.h"

namespace {

// The component formats listed here are the ones BuildRecord's parsers enforce.
const char kUsage[] =
    "usage: qklog xmp write [options]\n"
    "Prints the XMP packet the library writes for the record the options describe.\n"
    "  --duration VALUE/NUM/DEN  duration VALUE units of NUM/DEN s (e.g. 300/1/30);\n"
    "                            VALUE/DEN means units of 1/DEN s\n"
    "  --alpha MODE              straight, premultiplied or none\n"
    "  --color-mode MODE         colour the video was pre-multiplied with: rgb, cmyk, lab\n"
    "  --components LIST         its components, comma-separated: rgb R,G,B (integers),\n"
    "                            cmyk C,M,Y,K (numbers), lab L,A,B (number, integers)\n"
    "  --color-type TYPE         process or spot\n"
    "  --unsigned                leave out the library's signature\n"
    "The colour is written only together with --alpha.\n"
    "Exit: 0 printed, 2 bad usage.\n";

// Only ASCII A to Z are lowered, so option values match without regard to case, e.g. "RGB" equals
// "rgb".
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// Accepts only a base-10 integer that fills the whole string, so "12" passes while "12x" and ""
// fail. errno is cleared first so a stale ERANGE cannot reject a valid value, and a value too
// large for long long fails.
bool ParseInt64(const std::string& text, int64_t* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long parsed = std::strtoll(text.c_str(), &end, 10);
  if (*end != '\0' || errno == ERANGE) return false;
  *value = parsed;
  return true;
}

// Parses as 64-bit and then checks the range, so "3000000000" is rejected rather than wrapped.
bool ParseInt32(const std::string& text, int32_t* value) {
  int64_t wide = 0;
  if (!ParseInt64(text, &wide) || wide < std::numeric_limits<int32_t>::min() ||
      wide > std::numeric_limits<int32_t>::max()) {
    return false;
  }
  *value = static_cast<int32_t>(wide);
  return true;
}

// Uses the same whole-string rule as ParseInt64 but for floats. strtof sets ERANGE for a value out
// of float range such as "1e40", and that input is rejected.
bool ParseFloat(const std::string& text, float* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  float parsed = std::strtof(text.c_str(), &end);
  if (*end != '\0' || errno == ERANGE) return false;
  *value = parsed;
  return true;
}

// getline drops a trailing empty field, so one is added back. "1,2," gives "1", "2", "" and the
// empty part then fails to parse instead of passing as two values, while "" gives no parts.
std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!text.empty() && text.back() == separator) parts.push_back("");
  return parts;
}

// Returns false so that callers can report the error and bail out in a single return statement.
bool Fail(const std::string& reason) {
  ReportError("xmp write", reason + " (see qklog xmp write --help)");
  return false;
}

// Options are handled in a fixed order, not command-line order, so --components can rely on
// --color-mode already being applied. Fields whose options are not given keep the values meta came
// with.
bool BuildRecord(const CommandLine& line, XmpMetadata* meta) {
  if (line.Has("--duration")) {
    std::vector<std::string> parts = Split(line.Value("--duration"), '/');
    XmpTime& d = meta->Duration;
    // Two parts mean VALUE/DEN with a numerator of 1, so "300/30" gives 300 x 1/30. Three parts
    // mean VALUE/NUM/DEN, e.g. "300/1/30", and any other count fails.
    bool ok = (parts.size() == 2 || parts.size() == 3) && ParseInt64(parts[0], &d.Value);
    if (ok && parts.size() == 2) {
      d.ScaleNumerator = 1;
      ok = ParseInt32(parts[1], &d.ScaleDenominator);
    } else if (ok) {
      ok = ParseInt32(parts[1], &d.ScaleNumerator) && ParseInt32(parts[2], &d.ScaleDenominator);
    }
    if (!ok) return Fail("--duration needs VALUE/NUM/DEN or VALUE/DEN in whole numbers");
  }
  if (line.Has("--alpha")) {
    std::string alpha = Lower(line.Value("--alpha"));
    if (alpha == "straight") {
      meta->VideoAlpha.Mode = XmpAlphaStraight;
    } else if (alpha == "premultiplied" || alpha == "pre-multiplied") {
      meta->VideoAlpha.Mode = XmpAlphaPremultiplied;
    } else if (alpha == "none") {
      meta->VideoAlpha.Mode = XmpAlphaNone;
    } else {
      return Fail("--alpha takes straight, premultiplied or none");
    }
  }
  XmpColorant& color = meta->VideoAlpha.PremultipliedColor;
  if (line.Has("--color-type")) {
    std::string type = Lower(line.Value("--color-type"));
    if (type == "process") {
      color.Type = XmpColorTypeProcess;
    } else if (type == "spot") {
      color.Type = XmpColorTypeSpot;
    } else {
      return Fail("--color-type takes process or spot");
    }
  }
  if (line.Has("--color-mode")) {
    std::string mode = Lower(line.Value("--color-mode"));
    if (mode == "rgb") {
      color.Mode = XmpColorRGB;
    } else if (mode == "cmyk") {
      color.Mode = XmpColorCMYK;
    } else if (mode == "lab") {
      color.Mode = XmpColorLAB;
    } else {
      return Fail("--color-mode takes rgb, cmyk or lab");
    }
  }
  if (line.Has("--components")) {
    if (color.Mode == XmpColorUnset) return Fail("--components needs --color-mode");
    std::vector<std::string> parts = Split(line.Value("--components"), ',');
    XmpColorComponent* c = color.Components;
    bool ok = false;
    // The slot types per mode match how DescribeXmpRecord prints them: RGB takes three integers,
    // CMYK four floats, and LAB a float L followed by integer A and B, e.g. "50.5,-20,30".
    if (color.Mode == XmpColorRGB) {
      ok = parts.size() == 3 && ParseInt32(parts[0], &c[0].Integer) && ParseInt32(parts[1], &c[1].Integer) &&
           ParseInt32(parts[2], &c[2].Integer);
    } else if (color.Mode == XmpColorCMYK) {
      ok = parts.size() == 4 && ParseFloat(parts[0], &c[0].Float) && ParseFloat(parts[1], &c[1].Float) &&
           ParseFloat(parts[2], &c[2].Float) && ParseFloat(parts[3], &c[3].Float);
    } else {
      ok = parts.size() == 3 && ParseFloat(parts[0], &c[0].Float) && ParseInt32(parts[1], &c[1].Integer) &&
           ParseInt32(parts[2], &c[2].Integer);
    }
    if (!ok) return Fail("--components does not fit the colour mode");
  }
  // This check runs after all options are read, so a colour type or mode given without --alpha is
  // rejected wherever it appeared on the line.
  if ((color.Mode != XmpColorUnset || color.Type != XmpColorTypeUnset) &&
      meta->VideoAlpha.Mode == XmpAlphaUnset) {
    return Fail("the colour is written only with --alpha");
  }
  return true;
}

}  // namespace

int XmpWriteCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  // The first list names the options that take a value, and the second names --unsigned, which
  // takes none.
  if (!StartCommand("xmp write", args, {"--duration", "--alpha", "--color-mode", "--components", "--color-type"},
                        {"--unsigned"}, kUsage, &line, &exitCode)) return exitCode;
  if (!line.positional.empty()) {
    ReportError("xmp write", "takes no arguments besides its options");
    return kExitBadInput;
  }
  XmpMetadata meta;
  if (!BuildRecord(line, &meta)) return kExitBadInput;
  // --unsigned passes 0 instead of 1 as the second argument, which, as the usage text says, leaves
  // out the library's signature.
  Print(DumpXmpMetadata(meta, line.Has("--unsigned") ? 0 : 1));
  return kExitOk;
}
