/*
 * Tests the exact text DumpXmpMetadata writes: the fixed frame, the description opening with its
 * namespace declarations, the optional signature attributes, and the duration and alpha children,
 * one per line at fixed indents. Packet rebuilds an expected text from body lines made with
 * Duration, Alpha and Joined, so each case lists only the children it expects. The cases show
 * which fields are written, which are dropped and which are ignored. The last test switches the C
 * locale to a decimal comma and checks that numbers still use a point both ways.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qk_xmp.h"
#include "xmp_records.h"

namespace {

using xmptest::Cmyk;
using xmptest::Lab;
using xmptest::Record;
using xmptest::Rgb;

// The packet's fixed frame around the description, as readers expect it.
const char kFrameTop[] =
    "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
    "    <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n";
// Left open, without '>', because the graphics namespace and signature attributes may follow
// before " />" or ">".
const char kDescriptionOpen[] =
    "        <rdf:Description xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"";
// Declared only in packets that hold an xmpG element.
const char kGraphicsNamespace[] = " xmlns:xmpG=\"http://ns.adobe.com/xap/1.0/g/\"";
// The signature needs both the namespace declaration and the exact value; the reader test shows a
// trailing space is not accepted.
const char kSignatureAttributes[] =
    " xmlns:qk=\"https://ns.qklog.example/xmp/1.0/DynamicMedia/\""
    " qk:signature=\"QK-MediaCoreFramework-XMP-v1\"";
const char kFrameBottom[] =
    "    </rdf:RDF>\n"
    "</x:xmpmeta>\n"
    "<?xpacket end=\"w\"?>\n";

// body: the description's children, one line each, indented from 12 spaces.
std::string Packet(bool withSignature, const std::vector<std::string>& body) {
  // The graphics namespace is added at most once, and only when some body line holds an xmpG
  // element; the break stops a second copy.
  std::string text = std::string(kFrameTop) + kDescriptionOpen;
  for (const std::string& line : body) {
    if (line.find("<xmpG:") != std::string::npos) {
      text += kGraphicsNamespace;
      break;
    }
  }
  if (withSignature) text += kSignatureAttributes;
  // An empty body gives a self-closing description, so the packet is seven lines long.
  if (body.empty()) return text + " />\n" + kFrameBottom;
  text += ">\n";
  // Every child starts at 12 spaces; lines nested deeper carry their extra four spaces from
  // Duration or Alpha.
  for (const std::string& line : body) text += "            " + line + "\n";
  return text + "        </rdf:Description>\n" + kFrameBottom;
}

// The reference packet, line by line.
TEST(DumpXmpMetadata, WorkedExample) {
  const XmpMetadata rgb = Record(300, 1, 30, XmpAlphaStraight, Rgb(255, 128, 0, XmpColorTypeProcess));
  const std::string expected =
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "    <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "        <rdf:Description xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\""
      " xmlns:xmpG=\"http://ns.adobe.com/xap/1.0/g/\""
      " xmlns:qk=\"https://ns.qklog.example/xmp/1.0/DynamicMedia/\""
      " qk:signature=\"QK-MediaCoreFramework-XMP-v1\">\n"
      "            <xmpDM:duration rdf:parseType=\"Resource\">\n"
      "                <xmpDM:value>300</xmpDM:value>\n"
      "                <xmpDM:scale>1/30</xmpDM:scale>\n"
      "            </xmpDM:duration>\n"
      "            <xmpDM:videoAlphaMode>straight</xmpDM:videoAlphaMode>\n"
      "            <xmpDM:videoAlphaPremultipleColor rdf:parseType=\"Resource\">\n"
      "                <xmpG:mode>RGB</xmpG:mode>\n"
      "                <xmpG:red>255</xmpG:red>\n"
      "                <xmpG:green>128</xmpG:green>\n"
      "                <xmpG:blue>0</xmpG:blue>\n"
      "                <xmpG:type>PROCESS</xmpG:type>\n"
      "            </xmpDM:videoAlphaPremultipleColor>\n"
      "        </rdf:Description>\n"
      "    </rdf:RDF>\n"
      "</x:xmpmeta>\n"
      "<?xpacket end=\"w\"?>\n";
  // Signed, so the expected description carries the graphics namespace followed by the signature
  // attributes.
  EXPECT_EQ(DumpXmpMetadata(rgb, 1), expected);
}

struct WriterCase {
  const char* name;
  XmpMetadata meta;
  // An int rather than a bool, so that values other than 0 and 1 can be shown to sign as well.
  int withSignature;
  std::vector<std::string> body;
};

// The value and scale arrive already formatted, so each case states the exact text the writer must
// produce.
std::vector<std::string> Duration(const std::string& value, const std::string& scale) {
  return {"<xmpDM:duration rdf:parseType=\"Resource\">",
          "    <xmpDM:value>" + value + "</xmpDM:value>",
          "    <xmpDM:scale>" + scale + "</xmpDM:scale>", "</xmpDM:duration>"};
}

// The colour element is added only when colour lines are given; otherwise only the mode line is
// emitted.
std::vector<std::string> Alpha(const std::string& mode, const std::vector<std::string>& color) {
  std::vector<std::string> lines = {"<xmpDM:videoAlphaMode>" + mode + "</xmpDM:videoAlphaMode>"};
  if (color.empty()) return lines;
  lines.push_back("<xmpDM:videoAlphaPremultipleColor rdf:parseType=\"Resource\">");
  for (const std::string& line : color) lines.push_back("    " + line);
  lines.push_back("</xmpDM:videoAlphaPremultipleColor>");
  return lines;
}

// first is taken by value, so it is extended in place and returned.
std::vector<std::string> Joined(std::vector<std::string> first, const std::vector<std::string>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

TEST(DumpXmpMetadata, WritesExactlyWhatTheRecordHolds) {
  XmpMetadata flagged = Record(0, 0, 0);
  // The flag bits, including unknown ones, must not change the output, which stays the empty
  // description.
  flagged.Flags = XmpFlagPresent | XmpFlagSigned | 0x1234;  // the writer ignores flags
  // Slot 3 holds 99, which an RGB colour must never print, and the unset type must produce no type
  // line.
  const XmpColorant rgbSlot3 = [] {
    XmpColorant c = Rgb(1, 2, 3, XmpColorTypeUnset);
    c.Components[3].Integer = 99;
    return c;
  }();
  // Taken together: a duration is written when any of its three fields is non-zero. An unset alpha
  // mode or code 4 drops both the mode and the colour. An unknown colour mode drops only the
  // colour element. An unset type or code 3 drops only the type line.
  const WriterCase cases[] = {
      {"all zero, unsigned: seven lines", Record(0, 0, 0), 0, {}},
      {"all zero, any non-zero signs", Record(0, 0, 0), -7, {}},
      {"flags ignored", flagged, 0, {}},
      {"zero value, real scale", Record(0, 1, 25), 0, Duration("0", "1/25")},
      {"only a denominator", Record(0, 0, 1), 0, Duration("0", "0/1")},
      {"negatives", Record(-300, -1, 30), 0, Duration("-300", "-1/30")},
      {"extremes", Record(std::numeric_limits<int64_t>::max(), std::numeric_limits<int32_t>::min(),
                          std::numeric_limits<int32_t>::max()),
       0, Duration("9223372036854775807", "-2147483648/2147483647")},
      {"smallest value", Record(std::numeric_limits<int64_t>::min(), 1, 1), 0,
       Duration("-9223372036854775808", "1/1")},
      {"alpha unset hides the colour", Record(0, 0, 0, XmpAlphaUnset, Rgb(1, 2, 3)), 0, {}},
      {"alpha code 4 hides the colour", Record(0, 0, 0, 4, Rgb(1, 2, 3)), 0, {}},
      {"alpha none without colour", Record(0, 0, 0, XmpAlphaNone), 0, Alpha("none", {})},
      {"colour code 4 is left out", Record(0, 0, 0, XmpAlphaStraight, [] {
         XmpColorant c = Rgb(1, 2, 3);
         // Code 4 matches none of the colour modes the writer names.
         c.Mode = static_cast<XmpColorMode>(4);
         return c;
       }()),
       0, Alpha("straight", {})},
      {"RGB ignores slot 3, no type", Record(0, 0, 0, XmpAlphaPremultiplied, rgbSlot3), 0,
       Alpha("pre-multiplied", {"<xmpG:mode>RGB</xmpG:mode>", "<xmpG:red>1</xmpG:red>",
                                "<xmpG:green>2</xmpG:green>", "<xmpG:blue>3</xmpG:blue>"})},
      {"type code 3 is left out", Record(0, 0, 0, XmpAlphaStraight, Rgb(-1, 0, 70000, 3)), 0,
       Alpha("straight", {"<xmpG:mode>RGB</xmpG:mode>", "<xmpG:red>-1</xmpG:red>",
                          "<xmpG:green>0</xmpG:green>", "<xmpG:blue>70000</xmpG:blue>"})},
      {"CMYK floats with six decimals",
       Record(0, 0, 0, XmpAlphaPremultiplied, Cmyk(1.0f, 0.1f, 100.0f, -0.5f)), 0,
       Alpha("pre-multiplied",
             {"<xmpG:mode>CMYK</xmpG:mode>", "<xmpG:cyan>1.000000</xmpG:cyan>",
              "<xmpG:magenta>0.100000</xmpG:magenta>", "<xmpG:yellow>100.000000</xmpG:yellow>",
              "<xmpG:black>-0.500000</xmpG:black>", "<xmpG:type>SPOT</xmpG:type>"})},
      {"the reference packet in CMYK",
       Record(300, 1, 30, XmpAlphaStraight, Cmyk(0.25f, 0.0f, 1.0f, 0.5f, XmpColorTypeProcess)), 1,
       Joined(Duration("300", "1/30"),
              Alpha("straight", {"<xmpG:mode>CMYK</xmpG:mode>", "<xmpG:cyan>0.250000</xmpG:cyan>",
                                 "<xmpG:magenta>0.000000</xmpG:magenta>",
                                 "<xmpG:yellow>1.000000</xmpG:yellow>",
                                 "<xmpG:black>0.500000</xmpG:black>",
                                 "<xmpG:type>PROCESS</xmpG:type>"}))},
      {"LAB: float L, integer A and B", Record(1, 1, 1, XmpAlphaNone, Lab(50.5f, -20, 30)), 1,
       Joined(Duration("1", "1/1"),
              Alpha("none", {"<xmpG:mode>LAB</xmpG:mode>", "<xmpG:L>50.500000</xmpG:L>",
                             "<xmpG:A>-20</xmpG:A>", "<xmpG:B>30</xmpG:B>",
                             "<xmpG:type>PROCESS</xmpG:type>"}))},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    // c.withSignature != 0 gives the -7 case a signed expected packet.
    EXPECT_EQ(DumpXmpMetadata(c.meta, c.withSignature), Packet(c.withSignature != 0, c.body));
  }
}

// A host that switches the C locale to a decimal comma still gets packets
// that readers can parse, and reads them back.
TEST(DumpXmpMetadata, NumbersIgnoreTheCLocale) {
  // The string setlocale returns may be overwritten by the next call, so it is copied into
  // previous before the locale is changed.
  const char* saved = std::setlocale(LC_NUMERIC, nullptr);
  const std::string previous = saved ? saved : "C";
  bool comma = false;
  // Locale names differ between POSIX and Windows, so candidates are tried until one reports ','
  // as its decimal point.
  for (const char* name : {"de_DE.UTF-8", "de_DE", "German_Germany.1252", "German", "fr_FR.UTF-8"}) {
    if (std::setlocale(LC_NUMERIC, name) != nullptr && std::localeconv()->decimal_point[0] == ',') {
      comma = true;
      break;
    }
  }
  // The locale is restored before skipping, so later tests still see the original one.
  if (!comma) {
    std::setlocale(LC_NUMERIC, previous.c_str());
    GTEST_SKIP() << "no locale with a decimal comma on this machine";
  }
  const XmpMetadata meta = Record(0, 0, 0, XmpAlphaStraight, Cmyk(0.25f, 1.5f, 0, 0));
  // Both dump and load run under the comma locale, which is what a host switching its locale would
  // do.
  const std::string packet = DumpXmpMetadata(meta, 0);
  const XmpMetadata back = LoadXmpMetadata(packet.c_str(), -1);
  // Restored before the expectations, so the original locale comes back whatever they find.
  std::setlocale(LC_NUMERIC, previous.c_str());

  EXPECT_NE(packet.find("<xmpG:cyan>0.250000</xmpG:cyan>"), std::string::npos) << packet;
  // 1.5 is exact in binary, so equality shows the reader took '.' as the decimal point under the
  // comma locale.
  EXPECT_EQ(back.VideoAlpha.PremultipliedColor.Components[1].Float, 1.5f);
}

}  // namespace
