/*
 * Tests xmp::MayNestDeeperThan, the look-ahead that counts element nesting before TinyXML parses a
 * packet, and tests that LoadXmpMetadata refuses packets deeper than xmp::kMaxElementDepth. The
 * cases place markup where a naive tag counter would miscount: quoted values, comments, CDATA,
 * declarations and UTF-8 bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "qk_xmp.h"
#include "xmp/xmp_nesting.h"

namespace {

// Whatever hides in quotes, comments, CDATA or multi-byte characters, the
// look-ahead never reports fewer levels than TinyXML would go down.
TEST(XmpNesting, CountsLevelsAsTinyXmlWouldNestThem) {
  struct {
    const char* name;
    std::string text;
    // True when the look-ahead must report more than three levels; four nested elements is the
    // smallest such case.
    bool deeperThanThree;
  } cases[] = {
      {"three levels", "<a><b><c/></b></a>", false},
      {"four levels", "<a><b><c><d/></c></b></a>", true},
      {"siblings are not depth", "<a><b/><b></b><b x='1'/><b/></a><a/>", false},
      {"closed elements give their level back", "<a></a><b><c></c></b><d><e><f></f></e></d>", false},
      {"close tags may carry spaces", "<a><b></b \n><c><d/></c></a>", false},
      {"'>' and '/>' in quoted values", "<a x=\"/>\"><b y='>'><c z=\"</b></a>\"><d/></c></b></a>",
       true},
      {"markup in comments and CDATA is text",
       "<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]><b><c/></b></a>", false},
      {"a comment ends only after its opening", "<a><!--><b><c><d>--></a>", false},
      {"closes in a declaration's quoted value do not count",
       "<a><b><?xml version=\"</b></a>\"?><c><d/></c></b></a>", true},
      {"other processing instructions and doctypes run to '>'",
       "<?xpacket begin=\"\"?><!DOCTYPE x><a><b><c/></b></a><?xpacket end=\"w\"?>", false},
      {"a '<' right after a UTF-8 lead byte may be text",
       "\xEF\xBB\xBF<a>\xE0</a><b><c><d/></c></b></a>", true},
      {"non-ASCII names", "<a><\xC3\xA9><c><d/></c></\xC3\xA9></a>", true},
      {"non-ASCII text between tags", "<a>caf\xC3\xA9 <b>\xE2\x82\xAC 1</b></a>", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With limit 3, "<a><b><c/></b></a>" reaches depth 3 and is not deeper, but adding <d/>
    // reaches 4.
    EXPECT_EQ(xmp::MayNestDeeperThan(c.text, 3), c.deeperThanThree);
  }
}

// A small packet nesting far too deep is refused instead of taking the
// process down; the same shape within the limit is read.
TEST(XmpNesting, TooDeepPacketsReadAsNothing) {
  // The frame holds three levels, so depth <a> levels nest the deepest element at depth + 3.
  auto packet = [](size_t depth) {
    std::string text =
        "<x:xmpmeta><rdf:RDF><rdf:Description><xmpDM:videoAlphaMode>none</xmpDM:videoAlphaMode>";
    for (size_t i = 0; i < depth; ++i) text += "<a>";
    for (size_t i = 0; i < depth; ++i) text += "</a>";
    return text + "</rdf:Description></rdf:RDF></x:xmpmeta>";
  };
  // kMaxElementDepth - 3 extra levels put the deepest element exactly at the limit, which must
  // still be read.
  const XmpMetadata fits = LoadXmpMetadata(packet(xmp::kMaxElementDepth - 3).c_str(), -1);
  EXPECT_EQ(fits.Flags, XmpFlagPresent);
  EXPECT_EQ(fits.VideoAlpha.Mode, XmpAlphaNone);

  // 200000 levels must yield the all-zero record, with Flags 0 and the alpha mode unset, rather
  // than exhausting the stack.
  const XmpMetadata deep = LoadXmpMetadata(packet(200000).c_str(), -1);
  EXPECT_EQ(deep.Flags, 0u);
  EXPECT_EQ(deep.VideoAlpha.Mode, XmpAlphaUnset);
}

}  // namespace
