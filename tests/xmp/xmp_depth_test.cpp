// LoadXmpMetadata refuses packets that would make TinyXML's recursive parser
// nest deeper than the reader allows, however the nesting is hidden, and reads
// the same shapes within the limit.
#include <gtest/gtest.h>

#include <string>

#include "qk_xmp.h"
#include "xml/xml_screen.h"

namespace {

// A packet whose description holds an alpha mode and then `depth` levels
// made of `open` and `close`, so that TinyXML nests depth + 3 elements.
std::string Packet(int depth, const std::string& open, const std::string& close) {
  std::string text =
      "<x:xmpmeta><rdf:RDF><rdf:Description><xmpDM:videoAlphaMode>none</xmpDM:videoAlphaMode>";
  for (int i = 0; i < depth; ++i) text += open;
  for (int i = 0; i < depth; ++i) text += close;
  return text + "</rdf:Description></rdf:RDF></x:xmpmeta>";
}

// Each level as TinyXML reads it; several hide the end tags from anything
// that does not read character references, quotes and UTF-8 as TinyXML does.
struct Shape {
  const char* name;
  std::string open, close;
};
const Shape kShapes[] = {
    {"plain elements", "<a>", "</a>"},
    {"attributes and blanks", "<a x='1' y=\"2\" >", "</a \n>"},
    // TinyXML reads "&#x" up to the next ';' as one character when the
    // characters before it back to an 'x' are hex digits: the end tag inside
    // is text, and the level stays open until the real end tags at the end.
    {"end tags inside hex character references", "<a>&#x</a>x;", "</a>"},
    {"end tags inside decimal character references", "<a>&#</a>#;", "</a>"},
    // The same in a quoted attribute value swallows the closing quote.
    {"quotes inside character references", "<a v=\"&#x\"x;\">", "</a>"},
};

TEST(XmpDepth, ReadsPacketsWithinTheLimit) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    const XmpMetadata meta = LoadXmpMetadata(Packet(kMaxXmpDepth - 3, shape.open, shape.close).c_str(), -1);
    EXPECT_EQ(meta.Flags, XmpFlagPresent);
    EXPECT_EQ(meta.VideoAlpha.Mode, XmpAlphaNone);
  }
}

// One level more is refused; so are tens of thousands of levels, which
// overflowed the stack of the thread parsing them.
TEST(XmpDepth, RefusesDeeperPacketsWithTheAllZeroRecord) {
  for (const Shape& shape : kShapes) {
    for (int depth : {kMaxXmpDepth - 2, 20000}) {
      SCOPED_TRACE(std::string(shape.name) + ", depth " + std::to_string(depth));
      const XmpMetadata meta = LoadXmpMetadata(Packet(depth, shape.open, shape.close).c_str(), -1);
      EXPECT_EQ(meta.Flags, 0u);
      EXPECT_EQ(meta.VideoAlpha.Mode, XmpAlphaUnset);
    }
  }
}

// A packet cut inside a UTF-8 sequence by maxLength is not UTF-8, so it is
// read byte by byte, as the XML reader reads such files: TinyXML never steps
// over the cut sequence past the end of the text, and the byte-order mark
// that would have switched it to UTF-8 is then not a byte-order mark.
TEST(XmpDepth, TextCutInsideASequenceIsReadByteByByte) {
  const std::string packet =
      "\xEF\xBB\xBF<x:xmpmeta><rdf:RDF><rdf:Description/></rdf:RDF></x:xmpmeta>\xE2\x82\xAC";
  for (int cut = 1; cut <= 2; ++cut) {
    SCOPED_TRACE(cut);
    const XmpMetadata meta = LoadXmpMetadata(packet.c_str(), static_cast<int>(packet.size()) - cut);
    EXPECT_EQ(meta.Flags, 0u);
  }
  EXPECT_EQ(LoadXmpMetadata(packet.c_str(), -1).Flags, XmpFlagPresent);
}

}  // namespace
