// The depth walk against TinyXML itself: each case is also parsed by
// TinyXML and the depth of the tree it builds (every element it started is
// linked, so that is the depth its recursion reached) compared with the
// walk's answer.
#include "xml/xml_depth.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "support/repeat_text.h"
#include "support/tinyxml_tree_depth.h"

using qktest::Repeat;

namespace {

// Element nesting of the tree TinyXML builds from `text`, walked without
// recursion.
int TinyXmlDepth(const std::string& text, TiXmlEncoding encoding) {
  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, encoding);
  return TreeDepth(document);
}

const char* EncodingName(TiXmlEncoding encoding) {
  switch (encoding) {
    case TIXML_ENCODING_UNKNOWN: return "unknown";
    case TIXML_ENCODING_UTF8: return "utf8";
    case TIXML_ENCODING_LEGACY: return "legacy";
  }
  return "?";
}

struct DepthCase {
  const char* text;
  TiXmlEncoding encoding;
  int depth;
  const char* why;
};

// Where TinyXML's way of reading differs from a naive count of tags.
const DepthCase kDepthCases[] = {
    {"", TIXML_ENCODING_UNKNOWN, 0, "empty"},
    {"just text", TIXML_ENCODING_UNKNOWN, 0, "no element"},
    {"<a><b><c/></b></a>", TIXML_ENCODING_UNKNOWN, 3, "plain nesting"},
    {"<a><b/><b/><c><d/></c></a><e/>", TIXML_ENCODING_UNKNOWN, 3, "siblings, two roots"},
    {"<a><!--<b><c>--><d/></a>", TIXML_ENCODING_UNKNOWN, 2, "tags inside a comment"},
    {"<a><![CDATA[<b><c>]]><d/></a>", TIXML_ENCODING_UNKNOWN, 2, "tags inside CDATA"},
    {"<a x=\"<b><c>\" y='/>'><d/></a>", TIXML_ENCODING_UNKNOWN, 2, "tags inside attribute values"},
    {"<a>&#x<b><c>x;<d/></a>", TIXML_ENCODING_UNKNOWN, 2,
     "a character reference runs to the next ';' and hides the tags in between"},
    {"<a>&#x</a>x;<b>&#x</b>x;<c/></b></a>", TIXML_ENCODING_UNKNOWN, 3,
     "end tags hidden the same way"},
    {"<a></b><c><d/></c>", TIXML_ENCODING_UNKNOWN, 1, "a wrong end tag stops the parser"},
    {"<a><b></a><c><d/></c></b></a>", TIXML_ENCODING_UNKNOWN, 2, "mismatch stops it too"},
    {"<a/>text<b><c/></b>", TIXML_ENCODING_UNKNOWN, 1, "text at the top ends the document"},
    {"<a x='1' x='2'><b/></a>", TIXML_ENCODING_UNKNOWN, 1, "duplicate attribute"},
    {"<a x=1><b/></a>", TIXML_ENCODING_UNKNOWN, 2, "unquoted value"},
    {"<a x=1'><b/></a>", TIXML_ENCODING_UNKNOWN, 1, "quote inside an unquoted value"},
    {"<a\n>\n<b\t/>\n</a\n>", TIXML_ENCODING_UNKNOWN, 2, "blanks inside tags"},
    {"<a><1/><b/></a>", TIXML_ENCODING_UNKNOWN, 2, "'<1' is an unknown node, not an element"},
    {"<a><b>", TIXML_ENCODING_UNKNOWN, 2, "unterminated"},
    {"<a><", TIXML_ENCODING_UNKNOWN, 1, "'<' at the end is an unknown node"},
    {"<?xml version='1.0'?><a><b/></a>", TIXML_ENCODING_UNKNOWN, 2, "declaration"},
    // "<" followed by a byte-order mark: an element named by those three bytes,
    // unless the text is read as UTF-8, where the mark is a blank and the name
    // is missing. The declaration decides.
    {"<\xEF\xBB\xBF><b/></\xEF\xBB\xBF>", TIXML_ENCODING_UNKNOWN, 2, "no declaration"},
    {"<?xml version='1.0' encoding='latin1'?><\xEF\xBB\xBF><b/></\xEF\xBB\xBF>",
     TIXML_ENCODING_UNKNOWN, 2, "legacy declaration"},
    {"<?xml version='1.0' encoding='utf-8'?><\xEF\xBB\xBF><b/></\xEF\xBB\xBF>",
     TIXML_ENCODING_UNKNOWN, 1, "utf-8 declaration"},
    {"<?xml version='1.0'?><\xEF\xBB\xBF><b/></\xEF\xBB\xBF>", TIXML_ENCODING_UNKNOWN, 1,
     "a declaration without encoding means UTF-8"},
    {"<?xml encoding='&#85;TF-8'?><\xEF\xBB\xBF><b/></\xEF\xBB\xBF>", TIXML_ENCODING_UNKNOWN, 1,
     "encoding written with a character reference"},
    {"\xEF\xBB\xBF<\xEF\xBB\xBF><b/></\xEF\xBB\xBF>", TIXML_ENCODING_UNKNOWN, 1,
     "a leading byte-order mark means UTF-8"},
    {"<a><b>caf\xE9</b><c x='\xE9'><d/></c></a>", TIXML_ENCODING_LEGACY, 3, "ANSI bytes"},
};

TEST(XmlDepth, AgreesWithTinyXml) {
  for (const DepthCase& c : kDepthCases) {
    SCOPED_TRACE(std::string(c.why) + ": " + c.text);
    EXPECT_EQ(ParseDepth(c.text, c.encoding, 1000), c.depth);
    EXPECT_EQ(TinyXmlDepth(c.text, c.encoding), c.depth);
  }
}

// Random documents from pieces that exercise every branch of the parser.
TEST(XmlDepth, AgreesWithTinyXmlOnRandomDocuments) {
  const std::vector<std::string> utf8Pieces = {
      "<a>", "<b>", "</a>", "</b>", "<a/>", "<b x='1'>", "<a y=\"", "\"", "'", ">", "/>", " ",
      "\n", "t", "&#x", "&#", "x", "1", ";", "&amp;", "&", "<!--", "-->", "<![CDATA[", "]]>",
      "<?xml", " version='1.0'", " encoding=\"utf-8\"", " encoding='latin1'", "?>", "<!", "<",
      "=", "z=", "<_", "< a>", "</a >", "</b x>", "\xEF\xBB\xBF", "\xEF\xBF\xBE", "\xC3\xA9"};
  std::vector<std::string> legacyPieces = utf8Pieces;
  legacyPieces.insert(legacyPieces.end(), {"\xE9", "\xEF", "\xF0", "\xC3"});

  std::mt19937 random(20240611);  // fixed: the same documents every run
  int disagreements = 0;
  for (int i = 0; i < 20000 && disagreements < 5; ++i) {
    bool legacy = i % 3 == 0;
    const auto& pieces = legacy ? legacyPieces : utf8Pieces;
    std::string text;
    int count = 1 + static_cast<int>(random() % 60);
    for (int k = 0; k < count; ++k) text += pieces[random() % pieces.size()];
    // TinyXML may read past the end of text that is not UTF-8 when it reads
    // UTF-8: such text only ever reaches it as legacy.
    TiXmlEncoding encoding = legacy ? TIXML_ENCODING_LEGACY : TIXML_ENCODING_UNKNOWN;
    int expected = TinyXmlDepth(text, encoding);
    int walked = ParseDepth(text.c_str(), encoding, 1000);
    if (walked != expected) {
      ++disagreements;
      ADD_FAILURE() << EncodingName(encoding) << " [" << text << "]: walk " << walked
                    << ", TinyXML " << expected;
    }
  }
}

TEST(XmlDepth, CountingStopsPastTheLimit) {
  std::string deep = Repeat("<a>", 100000) + Repeat("</a>", 100000);
  EXPECT_EQ(ParseDepth(deep.c_str(), TIXML_ENCODING_UNKNOWN, 256), 257);
  std::string atLimit = Repeat("<a>", 256) + Repeat("</a>", 256);
  EXPECT_EQ(ParseDepth(atLimit.c_str(), TIXML_ENCODING_UNKNOWN, 256), 256);
}

}  // namespace
