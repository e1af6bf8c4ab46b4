// One module source for every toolchain: it uses the documented C++ names
// (LogFile, XMLParse, XMLCreate, DumpXmpMetadata, LoadXmpMetadata,
// InjectAsfXmp) and builds both where they bind the exported C++ (the
// library's own toolchain) and where the headers give their inline twins over
// the C interface (QK_CXX_API 0). Run in a folder of its own, it writes its
// inputs, works on them with relative paths, and prints what every call gave;
// both builds must print the same and leave the same files. The exit code is
// the number of results that were not as expected.
#include "qk_log.h"
#include "qk_xml.h"
#include "qk_xmp.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#ifdef EXPECT_CXX_API
// When the build names the binding it means to test, compilation fails if the headers chose the
// other one.
static_assert(QK_CXX_API == EXPECT_CXX_API, "built against the other binding than intended");
#endif

namespace {

// Count of results that differ from the expected value; main returns it as the exit code.
int g_failed = 0;

// Passes char16_t literals to the API, which takes the same 16-bit units as unsigned short.
const unsigned short* U(const char16_t* text) {
  return reinterpret_cast<const unsigned short*>(text);
}

// UTF-16 to UTF-8 for printing; lone surrogates print as U+FFFD.
std::string Utf8(const unsigned short* text) {
  std::string out;
  if (text == nullptr) return "(null)";
  for (; *text != 0; ++text) {
    uint32_t c = *text;
    // Reading text[1] stays in bounds because *text is nonzero, so at worst text[1] is the
    // terminator, and a high surrogate before it falls through to U+FFFD.
    if (c >= 0xD800 && c <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
      // Example: the pair 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which the
      // four-byte branch writes as F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[1] - 0xDC00);
      ++text;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // Example: 0x100 becomes 0xC4 0x80.
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

// Prints a result and counts it when it is not the expected one.
void Expect(const std::string& what, long long got, long long expected) {
  Print(what + " = " + std::to_string(got));
  if (got != expected) {
    ++g_failed;
    Print("  expected " + std::to_string(expected));
  }
}

bool WriteFile(const char* name, const std::string& bytes) {
  std::FILE* file = std::fopen(name, "wb");
  if (file == nullptr) return false;
  // The file is closed even after a short write, and the result is true only if every byte was
  // written and the close succeeded.
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

std::string ReadFile(const char* name) {
  std::string bytes;
  // A file that cannot be opened reads as an empty string; otherwise the file is read whole, in
  // 4096-byte chunks.
  if (std::FILE* file = std::fopen(name, "rb")) {
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.append(chunk, n);
    std::fclose(file);
  }
  return bytes;
}

// A log read back, its record headers ("#<time>#[<thread>]  ") left out.
void PrintLog(const char16_t* path) {
  QKWChar* text = ReadLogFileBuffer(U(path));
  if (text == nullptr) {
    Print("log " + Utf8(U(path)) + ": none");
    return;
  }
  // The text is copied before the buffer is handed back, because only the copy is used afterwards.
  std::u16string all(reinterpret_cast<const char16_t*>(text));
  ReleaseLogFileBuffer(text);
  Print("log " + Utf8(U(path)) + ":");
  size_t at = 0;
  while (at < all.size()) {
    // The final line may have no CRLF; it then ends at size, and at = size + 2 ends the loop.
    size_t end = all.find(u"\r\n", at);
    if (end == std::u16string::npos) end = all.size();
    std::u16string line = all.substr(at, end - at);
    // A log opened again starts its next record with a byte-order mark.
    if (!line.empty() && line[0] == u'\xFEFF') line = u"<bom>" + line.substr(1);
    // The header position is found on the line after the BOM replacement, so the offsets in both
    // rewrites below refer to that same string.
    const size_t header = line.find(u"]  ");
    if (line.compare(0, 5, u"<bom>") == 0 && line.size() > 5 && line[5] == u'#' &&
        header != std::u16string::npos)
      line = u"<bom><header>" + line.substr(header + 3);
    // After the BOM rewrite the line starts with '<', so only a header without a BOM is rewritten
    // here.
    if (!line.empty() && line[0] == u'#' && header != std::u16string::npos)
      line = u"<header>" + line.substr(header + 3);
    Print("  " + Utf8(U(line.c_str())));
    at = end + 2;
  }
}

void LogFiles() {
  // Each record's text says whether the test expects it in a log; those starting "dropped:" must
  // appear in none.
  LogFile log;
  Expect("log empty IsOpen", log.IsOpen(), 0);
  log.Log(U(u"dropped: nothing is open"));
  Expect("log Open one.log", log.Open(U(u"one.log")), 1);
  log.Log(U(u"first record, caf\u00e9 \u65e5\u672c"));
  // A null path is expected to fail while one.log stays open and keeps taking records.
  Expect("log Open null", log.Open(nullptr), 0);
  Expect("log IsOpen after Open null", log.IsOpen(), 1);
  log.Log(U(u"second record, still in one.log"));
  // The four-argument Open moves the same object to two.log.
  Expect("log reopen two.log", log.Open(U(u"two.log"), 0, 0, 0), 1);
  log.Log(U(u"in two.log"));
  // The folder does not exist, and a failed Open is expected to leave the object closed as well.
  Expect("log Open in a missing folder", log.Open(U(u"missing\\three.log")), 0);
  Expect("log IsOpen after a failed Open", log.IsOpen(), 0);
  log.Log(U(u"dropped: the open failed"));
  // two.log is opened a second time, so its later record starts with the byte-order mark that
  // PrintLog shows as <bom>.
  Expect("log reopen two.log again", log.Open(U(u"two.log")), 1);
  log.Log(U(u"two.log again"));
  log.Close();
  Expect("log IsOpen after Close", log.IsOpen(), 0);
  log.Log(U(u"dropped: closed"));
  {
    LogFile constructed(U(u"four.log"));
    Expect("log constructed IsOpen", constructed.IsOpen(), 1);
    constructed.Log(U(u"from the constructor's log"));
  }
  PrintLog(u"one.log");
  PrintLog(u"two.log");
  PrintLog(u"four.log");
}

void PrintNode(const XMLParse& parse, void** node, int depth) {
  // Each buffer holds 4096 16-bit units, the room given to every call that fills one.
  unsigned short name[4096], value[4096], attribute[4096];
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const int named = parse.GetNodeName(node, name);
  const int valued = parse.GetNodeValue(node, value);
  std::string line = indent + std::to_string(named) + " " + (named ? Utf8(name) : "") + " value " +
                     std::to_string(valued) + " " + (valued ? Utf8(value) : "");
  // The one-argument GetNodeValue returns a pointer instead of filling a buffer; the line prints
  // both forms.
  line += " shared " + Utf8(parse.GetNodeValue(node));
  line += " children " + std::to_string(parse.GetNamedNodeCount(node, nullptr));
  const int attributes = parse.GetAttributeCount(node);
  // The loop runs to the count itself, one index past the last attribute, so the line also shows
  // what an out-of-range index gives.
  for (int i = 0; i <= attributes; ++i) {
    // The 'X' sentinel shows whether the call wrote the buffer or left it alone.
    attribute[0] = 'X';
    attribute[1] = 0;
    const int got = parse.GetAttributeValue(node, i, nullptr, attribute);
    line += " @" + std::to_string(i) + "=" + std::to_string(got) + ":" + Utf8(attribute);
  }
  attribute[0] = 'X';
  const int byName = parse.GetAttributeValue(node, U(u"id"), attribute);
  line += " @id=" + std::to_string(byName) + ":" + Utf8(attribute);
  Print(line);
  // Children matched by "*" are printed depth-first, each two spaces further in, until GetNode
  // returns null.
  for (int i = 0; void** child = parse.GetNode(node, U(u"*"), i); ++i) PrintNode(parse, child, depth + 1);
}

const char kInput[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
    "<clips version=\"2\">\r\n"
    "  <!-- two clips -->\r\n"
    "  <clip id=\"1\" kind=\"vid\xC3\xA9o\"><title>Caf\xC3\xA9</title><length>300</length></clip>\r\n"
    "  <clip id=\"2\"><title>\xE6\x97\xA5\xE6\x9C\xAC</title>text &amp; more</clip>\r\n"
    "  <plain>ascii</plain>\r\n"
    "</clips>\r\n";

void Xml() {
  Expect("xml input written", WriteFile("input.xml", kInput), 1);
  XMLParse parse;
  Expect("xml Load", parse.Load(U(u"input.xml")), 1);
  // The root is expected to be found even with index 3; every later lookup of the root uses 0.
  void** root = parse.GetNode(nullptr, U(u"clips"), 3);
  Expect("xml root found", root != nullptr, 1);
  PrintNode(parse, root, 0);
  Expect("xml clips named clip", parse.GetNamedNodeCount(root, U(u"clip")), 2);
  // Counted with "*", the comment node is included: two clips, the comment and plain make 4.
  Expect("xml children with comments", parse.GetNamedNodeCount(root, U(u"*")), 4);
  void** second = parse.GetNode(root, U(u"clip"), 1);
  unsigned short out[4096];
  Expect("xml GetElementValue plain", parse.GetElementValue(root, U(u"plain"), out), 1);
  Print("  " + Utf8(out));
  Expect("xml GetElementValue missing", parse.GetElementValue(root, U(u"missing"), out), 0);
  Expect("xml GetElementValue title", parse.GetElementValue(second, U(u"title"), out), 1);
  Print("  " + Utf8(out));
  Expect("xml missing attribute", parse.GetAttributeValue(second, U(u"kind"), out), 0);
  // A missing attribute is expected to empty the output buffer, not leave the previous title in
  // it.
  Expect("xml missing attribute empties out", out[0], 0);
  Expect("xml LoadXML", parse.LoadXML(U(u"<a/>")), 0);

  // The copy must hold its own document: after parse is reset, the copy's root is still found and
  // differs from the old root pointer.
  XMLParse copy(parse);
  Expect("xml Reset", parse.Reset(), 1);
  Expect("xml root after Reset", parse.GetNode(nullptr, U(u"clips"), 0) != nullptr, 0);
  void** copied = copy.GetNode(nullptr, U(u"clips"), 0);
  Expect("xml copy keeps the document", copied != nullptr && copied != root, 1);
  parse = copy;
  // Assignment brings the document back, so the root again has its 4 children.
  Expect("xml assigned", parse.GetNamedNodeCount(parse.GetNode(nullptr, U(u"clips"), 0), nullptr), 4);
  // ReleaseNode is expected to null the caller's pointer.
  copy.ReleaseNode(&copied);
  Expect("xml ReleaseNode", copied == nullptr, 1);

  XMLCreate create;
  Expect("xml SaveXml without a document", create.SaveXml(U(u"none.xml")), 0);
  void** made = create.AddElementNode(nullptr, U(u"made"));
  void** item = create.AddElementNode(made, U(u"item"));
  Expect("xml attribute", create.AddAttributeValue(item, U(u"id"), U(u"7")), 1);
  // Setting the same attribute again and values with quotes and non-ASCII text are all expected to
  // succeed; the reread below prints what was kept.
  Expect("xml attribute again", create.AddAttributeValue(item, U(u"id"), U(u"8 \"q\"")), 1);
  Expect("xml attribute kind", create.AddAttributeValue(item, U(u"kind"), U(u"caf\u00e9")), 1);
  Expect("xml text", create.AddElementValue(item, U(u"x < y & z")), 1);
  Expect("xml comment", create.AddCommentNode(made, U(u"ignored"), U(u"note")), 1);
  create.AddElementNode(made, U(u"empty"));
  Expect("xml null node", create.AddElementValue(nullptr, U(u"t")), 0);
  Expect("xml SaveXml", create.SaveXml(U(u"made.xml")), 1);
  // The copy gets a new root, "other", and is expected to save it as its own file; assigning
  // create afterwards makes it save the made document again.
  XMLCreate more(create);
  more.AddElementNode(more.AddElementNode(nullptr, U(u"other")), U(u"leaf"));
  Expect("xml SaveXml of a copy started anew", more.SaveXml(U(u"other.xml")), 1);
  more = create;
  Expect("xml SaveXml of an assigned copy", more.SaveXml(U(u"made-again.xml")), 1);
  create.ReleaseNode(&item);
  Expect("xml writer ReleaseNode", item == nullptr, 1);

  XMLParse reread;
  // Reading made.xml back shows how the escaped text, the attributes and the comment were written.
  Expect("xml reload what was saved", reread.Load(U(u"made.xml")), 1);
  PrintNode(reread, reread.GetNode(nullptr, U(u"made"), 0), 0);
}

void Xmp() {
  XmpMetadata meta;
  // A duration of 300 in units of 1/30, that is ten seconds.
  meta.Duration.Value = 300;
  meta.Duration.ScaleNumerator = 1;
  meta.Duration.ScaleDenominator = 30;
  meta.VideoAlpha.Mode = XmpAlphaStraight;
  meta.VideoAlpha.PremultipliedColor.Mode = XmpColorRGB;
  meta.VideoAlpha.PremultipliedColor.Type = XmpColorTypeProcess;
  meta.VideoAlpha.PremultipliedColor.Components[0].Integer = 255;
  meta.VideoAlpha.PremultipliedColor.Components[1].Integer = 128;
  // The second argument is 1 here and 0 for the empty packet, and only this packet is expected
  // back with XmpFlagSigned.
  const std::string packet = DumpXmpMetadata(meta, 1);
  Expect("xmp packet written", WriteFile("packet.xmp", packet), 1);
  Print("xmp packet length " + std::to_string(packet.size()));
  const std::string unsigned_ = DumpXmpMetadata(XmpMetadata(), 0);
  Expect("xmp unsigned packet written", WriteFile("empty.xmp", unsigned_), 1);

  const XmpMetadata back = LoadXmpMetadata(packet.c_str(), static_cast<int>(packet.size()));
  Expect("xmp flags", back.Flags, XmpFlagPresent | XmpFlagSigned);
  Expect("xmp value", back.Duration.Value, 300);
  Expect("xmp scale", back.Duration.ScaleDenominator, 30);
  Expect("xmp alpha", back.VideoAlpha.Mode, XmpAlphaStraight);
  Expect("xmp green", back.VideoAlpha.PremultipliedColor.Components[1].Integer, 128);
  // A packet cut to its first 40 bytes is expected to load as nothing, with no flags.
  Expect("xmp cut short", LoadXmpMetadata(packet.c_str(), 40).Flags, 0);
  Expect("xmp null text", LoadXmpMetadata(nullptr, 0).Flags, 0);

  // A small ASF file: a header, a data and a simple index object.
  auto object = [](const uint8_t (&guid)[16], uint64_t size, char fill) {
    // Each object is a 16-byte GUID, an 8-byte little-endian size that counts those 24 bytes, and
    // size - 24 fill bytes; for example size 100 gives 16 + 8 + 76 bytes.
    std::string bytes(reinterpret_cast<const char*>(guid), 16);
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((size >> (8 * i)) & 0xFF);
    bytes.append(static_cast<size_t>(size - 24), fill);
    return bytes;
  };
  const uint8_t header[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                              0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  const uint8_t data[16] = {0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                            0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
  const uint8_t index[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                             0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
  // The three objects come to 100 + 300 + 150 = 550 bytes.
  const std::string clip = object(header, 100, 'h') + object(data, 300, 'd') + object(index, 150, 'i');
  Expect("asf clip written", WriteFile("clip.wmv", clip), 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(packet.data());
  Expect("asf InjectAsfXmp", InjectAsfXmp("clip.wmv", bytes, packet.size(), 0), 1);
  // Injection is expected to add exactly one object: its 24-byte GUID and size plus the packet.
  Expect("asf grew by the object", static_cast<long long>(ReadFile("clip.wmv").size()),
         static_cast<long long>(clip.size() + packet.size() + 24));
  Expect("asf missing file", InjectAsfXmp("missing.wmv", bytes, packet.size(), 0), 0);
  // A null payload is expected to fail and leave clip.wmv at its grown size.
  Expect("asf null payload", InjectAsfXmp("clip.wmv", nullptr, 5, 0), 0);
}

}  // namespace

int main() {
  LogFiles();
  Xml();
  Xmp();
  Print("failed " + std::to_string(g_failed));
  return g_failed;
}
