/*
 * Tests LoadXmpMetadata. It reads back what DumpXmpMetadata writes and finds values as child
 * elements or as attributes. Each field is parsed on its own, and a field that fails to parse
 * stays 0. Text that is not XML, lacks the frame, nests more than 512 elements or ends early gives
 * the all-zero record. Records are compared through Describe, so a mismatch prints every field.
 * Flags are set by the reader: Present when a description is found, and Signed when the signature
 * attribute matches exactly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "qk_xmp.h"
#include "xmp_records.h"

namespace {

using xmptest::Cmyk;
using xmptest::Describe;
using xmptest::Lab;
using xmptest::Record;
using xmptest::Rgb;

// A maxLength of -1 reads up to the first NUL.
XmpMetadata Load(const std::string& text) { return LoadXmpMetadata(text.c_str(), -1); }

// A packet frame around one description with the given attributes and children.
std::string Packet(const std::string& attributes, const std::string& children) {
  // attributes are placed straight after the namespace declaration, so each must begin with a
  // space.
  return "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\"" +
         attributes + ">" + children +
         "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";
}

// Wraps children in the colour element, spelt the way the writer spells it.
std::string Colour(const std::string& children) {
  return "<xmpDM:videoAlphaPremultipleColor>" + children + "</xmpDM:videoAlphaPremultipleColor>";
}

// What the writer writes, the reader reads back (flags aside, and floats to
// six decimals).
TEST(LoadXmpMetadata, ReadsBackWhatTheWriterWrote) {
  // The records include the int64 and int32 minimums, a LAB colour with its type unset, and a
  // duration that has only a denominator.
  const XmpMetadata records[] = {
      Record(0, 0, 0),
      Record(300, 1, 30, XmpAlphaStraight, Rgb(255, 128, 0)),
      Record(-5, 1001, 30000, XmpAlphaPremultiplied, Cmyk(0.25f, 0.0f, 1.0f, 0.5f)),
      Record(std::numeric_limits<int64_t>::min(), std::numeric_limits<int32_t>::min(), 0,
             XmpAlphaNone, Lab(-12.5f, std::numeric_limits<int32_t>::min(), 127, XmpColorTypeUnset)),
      Record(0, 0, 1, XmpAlphaNone),
  };
  for (const XmpMetadata& written : records) {
    for (int withSignature : {0, 1}) {
      XmpMetadata expected = written;
      // The written record's Flags are 0; the reader sets Present always, and sets Signed only
      // when the packet was dumped with the signature.
      expected.Flags = XmpFlagPresent | (withSignature ? XmpFlagSigned : 0);
      EXPECT_EQ(Describe(Load(DumpXmpMetadata(written, withSignature))), Describe(expected));
    }
  }
  // Floats come back rounded to six decimals.
  XmpMetadata fine = Record(0, 0, 0, XmpAlphaStraight, Cmyk(0.1234567f, 1e-7f, 0, 0));
  XmpMetadata back = Load(DumpXmpMetadata(fine, 0));
  // 0.1234567 is written as "0.123457" and read back as the float nearest that text, while 1e-7 is
  // written as "0.000000".
  EXPECT_EQ(back.VideoAlpha.PremultipliedColor.Components[0].Float, 0.123457f);
  EXPECT_EQ(back.VideoAlpha.PremultipliedColor.Components[1].Float, 0.0f);
  // A colour without an alpha mode is not written, so it does not come back.
  XmpMetadata orphan = Record(0, 0, 0, XmpAlphaUnset, Rgb(1, 2, 3));
  // The colour is dropped along with the unset alpha mode, so only the empty description's Present
  // flag comes back.
  EXPECT_EQ(Describe(Load(DumpXmpMetadata(orphan, 0))), Describe(Record(0, 0, 0, 0, {}, XmpFlagPresent)));
}

// One packet text and the whole record expected from reading it, flags included.
struct ReaderCase {
  const char* name;
  std::string text;
  XmpMetadata expected;
};

TEST(LoadXmpMetadata, FindsValuesAsElementsOrAttributes) {
  const uint32_t present = XmpFlagPresent;
  // Among the trickier cases: 4294967551 is 2^32 + 255, so keeping its low 32 bits gives red 255,
  // and "x" fails to 0. A scale with trailing space fails its ratio parse, leaving 0/0 while the
  // value 9 is still read. In the CMYK case, "1,5" and 1e400 each leave their slot 0.
  const ReaderCase cases[] = {
      {"duration as attributes",
       Packet("", "<xmpDM:duration xmpDM:value=\"300\" xmpDM:scale=\"1/30\"/>"),
       Record(300, 1, 30, 0, {}, present)},
      {"duration as an attribute of the description is not read",
       Packet(" xmpDM:duration=\"300\" xmpDM:value=\"300\" xmpDM:scale=\"1/30\"", ""),
       Record(0, 0, 0, 0, {}, present)},
      {"empty element falls back to the attribute",
       Packet("", "<xmpDM:duration xmpDM:value=\"42\"><xmpDM:value></xmpDM:value>"
                  "<xmpDM:scale>1/25</xmpDM:scale></xmpDM:duration>"),
       Record(42, 1, 25, 0, {}, present)},
      {"element wins over the attribute",
       Packet("", "<xmpDM:duration xmpDM:value=\"42\"><xmpDM:value>7</xmpDM:value>"
                  "</xmpDM:duration>"),
       Record(7, 0, 0, 0, {}, present)},
      {"value trimmed in either form",
       Packet("", "<xmpDM:duration xmpDM:scale=\" 1/30\"><xmpDM:value>\n  300 \r\n</xmpDM:value>"
                  "</xmpDM:duration>"),
       Record(300, 1, 30, 0, {}, present)},
      {"bad value, scale still read",
       Packet("", "<xmpDM:duration><xmpDM:value>12abc</xmpDM:value>"
                  "<xmpDM:scale>1/0</xmpDM:scale></xmpDM:duration>"),
       Record(0, 1, 0, 0, {}, present)},
      {"only the first value element counts; bad scale",
       Packet("", "<xmpDM:duration><xmpDM:value>0x10</xmpDM:value><xmpDM:value>5</xmpDM:value>"
                  "<xmpDM:scale>1/30/2</xmpDM:scale></xmpDM:duration>"),
       Record(0, 0, 0, 0, {}, present)},
      {"value read while the scale has trailing space",
       Packet("", "<xmpDM:duration xmpDM:value=\"9\" xmpDM:scale=\"1/30 \"/>"),
       Record(9, 0, 0, 0, {}, present)},
      {"alpha modes are case-sensitive",
       Packet("", "<xmpDM:videoAlphaMode>Straight</xmpDM:videoAlphaMode>"),
       Record(0, 0, 0, 0, {}, present)},
      {"alpha mode as an attribute",
       Packet(" xmpDM:videoAlphaMode=\"pre-multiplied\"", ""),
       Record(0, 0, 0, XmpAlphaPremultiplied, {}, present)},
      {"RGB keeps the low 32 bits",
       Packet("", "<xmpDM:videoAlphaMode>none</xmpDM:videoAlphaMode>" +
                      Colour("<xmpG:mode>RGB</xmpG:mode><xmpG:red>4294967551</xmpG:red>"
                             "<xmpG:green>-7</xmpG:green><xmpG:blue>x</xmpG:blue>"
                             "<xmpG:type>SPOT</xmpG:type>")),
       Record(0, 0, 0, XmpAlphaNone, Rgb(255, -7, 0, XmpColorTypeSpot), present)},
      {"colour read without an alpha mode, as attributes",
       Packet("", "<xmpDM:videoAlphaPremultipleColor xmpG:mode=\"LAB\" xmpG:L=\"-1.5e1\" "
                  "xmpG:A=\"+3\" xmpG:B=\"-4\" xmpG:type=\"PROCESS\"/>"),
       Record(0, 0, 0, 0, Lab(-15.0f, 3, -4), present)},
      {"a bad CMYK slot stays 0, the others are read",
       Packet("", Colour("<xmpG:mode>CMYK</xmpG:mode><xmpG:cyan>0.5</xmpG:cyan>"
                         "<xmpG:magenta>1,5</xmpG:magenta><xmpG:yellow>.25</xmpG:yellow>"
                         "<xmpG:black>1e400</xmpG:black>")),
       Record(0, 0, 0, 0, Cmyk(0.5f, 0, 0.25f, 0, XmpColorTypeUnset), present)},
      {"type read without a mode, no components",
       Packet("", Colour("<xmpG:type>SPOT</xmpG:type><xmpG:red>5</xmpG:red>")),
       Record(0, 0, 0, 0, [] {
         // Only the type is set: with no mode, the red element is not read, and mode and
         // components stay zero.
         XmpColorant c;
         c.Type = XmpColorTypeSpot;
         return c;
       }(), present)},
      {"other prefixes are not recognised",
       Packet("", "<dm:duration><dm:value>5</dm:value></dm:duration>"
                  "<xmpDM:videoAlphaMode>rgb:straight</xmpDM:videoAlphaMode>"),
       Record(0, 0, 0, 0, {}, present)},
      {"signature with a trailing space",
       Packet(" qk:signature=\"QK-MediaCoreFramework-XMP-v1 \"", ""),
       Record(0, 0, 0, 0, {}, present)},
      {"signature under any namespace URI",
       Packet(" xmlns:qk=\"urn:elsewhere\" qk:signature=\"QK-MediaCoreFramework-XMP-v1\"", ""),
       Record(0, 0, 0, 0, {}, XmpFlagPresent | XmpFlagSigned)},
      {"signature as an element does not count",
       Packet("", "<qk:signature>QK-MediaCoreFramework-XMP-v1</qk:signature>"),
       Record(0, 0, 0, 0, {}, present)},
      {"only the first description is read",
       "<x:xmpmeta><rdf:RDF><rdf:Description xmlns:xmpDM=\"a\"/>"
       "<rdf:Description qk:signature=\"QK-MediaCoreFramework-XMP-v1\">"
       "<xmpDM:videoAlphaMode>none</xmpDM:videoAlphaMode></rdf:Description></rdf:RDF></x:xmpmeta>",
       Record(0, 0, 0, 0, {}, present)},
      {"no x:xmpmeta", "<x:meta><rdf:RDF><rdf:Description/></rdf:RDF></x:meta>", Record(0, 0, 0)},
      {"no rdf:RDF", "<x:xmpmeta><rdf:Description/></x:xmpmeta>", Record(0, 0, 0)},
      {"no description", "<x:xmpmeta><rdf:RDF><rdf:Bag/></rdf:RDF></x:xmpmeta>", Record(0, 0, 0)},
      {"not XML", "<x:xmpmeta><rdf:RDF>", Record(0, 0, 0)},
      {"empty", "", Record(0, 0, 0)},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The whole description is compared, so a field read where it should not be fails as surely as
    // a missing one.
    EXPECT_EQ(Describe(Load(c.text)), Describe(c.expected));
  }
}

// Packets nesting more than 512 elements read as the all-zero record, so that
// TinyXML's recursion never meets them; 512 levels are still read.
TEST(LoadXmpMetadata, NestingDeeperThan512ElementsReadsAsNothing) {
  // x:xmpmeta, rdf:RDF and rdf:Description are the first three levels; the
  // rest nest below the description, after the value to be found.
  auto nested = [](int levels) {
    // Levels 1 to 3 are the frame, so the loop adds levels - 3 <a> elements; 512 levels means 509
    // of them.
    std::string opens, closes;
    for (int level = 4; level <= levels; ++level) {
      opens += "<a>";
      closes += "</a>";
    }
    return Packet("", "<xmpDM:videoAlphaMode>none</xmpDM:videoAlphaMode>" + opens + closes);
  };
  struct Case {
    int levels;
    XmpMetadata expected;
  } const cases[] = {
      {512, Record(0, 0, 0, XmpAlphaNone, {}, XmpFlagPresent)},
      {513, XmpMetadata()},
  };
  // 512 must read the alpha mode, while 513 must give a value-initialised record with Flags 0.
  for (const Case& c : cases)
    EXPECT_EQ(Describe(Load(nested(c.levels))), Describe(c.expected)) << c.levels << " levels";
}

// The text ends at its first NUL or after maxLength bytes; negative sets no limit.
TEST(LoadXmpMetadata, TextEndsAtNulOrMaxLength) {
  // A signed packet with a duration, so both flags and a value are available to check.
  const std::string packet = DumpXmpMetadata(Record(300, 1, 30), 1);
  const int size = static_cast<int>(packet.size());
  const uint32_t both = XmpFlagPresent | XmpFlagSigned;
  // Unterminated: the reader must not look past maxLength.
  const std::vector<char> bare(packet.begin(), packet.end());
  // The vector holds no NUL, so this passes only if the reader stops at maxLength.
  EXPECT_EQ(LoadXmpMetadata(bare.data(), size).Duration.Value, 300);
  EXPECT_EQ(LoadXmpMetadata(packet.c_str(), -1).Flags, both);
  // A maxLength past the end is harmless because the NUL still ends the text.
  EXPECT_EQ(LoadXmpMetadata(packet.c_str(), size + 1000).Flags, both);

  const size_t close = packet.find("</x:xmpmeta>");
  ASSERT_NE(close, std::string::npos);
  // Ending the text just before "</x:xmpmeta>" leaves elements unclosed, so parsing fails and even
  // the Present flag is absent.
  EXPECT_EQ(Describe(LoadXmpMetadata(packet.c_str(), static_cast<int>(close))),
            Describe(XmpMetadata()));
  std::string nul = packet;
  nul[close] = '\0';
  // A NUL at the same place ends the text even though maxLength covers the whole packet.
  EXPECT_EQ(Describe(LoadXmpMetadata(nul.data(), size)), Describe(XmpMetadata()));
  // maxLength 0 means empty text, not "no limit"; only negative values mean no limit.
  EXPECT_EQ(Describe(LoadXmpMetadata(packet.c_str(), 0)), Describe(XmpMetadata()));
  // Null text gives the all-zero record whatever maxLength says.
  EXPECT_EQ(Describe(LoadXmpMetadata(nullptr, size)), Describe(XmpMetadata()));
}

}  // namespace
