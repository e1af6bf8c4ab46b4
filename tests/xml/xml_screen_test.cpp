// The screening of XML files before TinyXML parses them: the encoding it
// picks, the line ends it normalises, the depth limit it applies.
#include "xml/xml_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/repeat_text.h"

using qktest::Repeat;

namespace {

// Each row holds the input bytes, whether the screen accepts them, the encoding it picks, and a
// reason shown through SCOPED_TRACE.
TEST(XmlScreen, ScreensFilesByDepthAndEncoding) {
  struct Case {
    std::string bytes;
    bool accept;
    TiXmlEncoding encoding;
    const char* why;
  };
  // deepest nests exactly kMaxXmlDepth elements and tooDeep one more, so the limit is checked from
  // both sides.
  const std::string deepest = Repeat("<a>", kMaxXmlDepth) + Repeat("</a>", kMaxXmlDepth);
  const std::string tooDeep = Repeat("<a>", kMaxXmlDepth + 1) + Repeat("</a>", kMaxXmlDepth + 1);
  // The NUL rows show the screen judges only the bytes before the first NUL: a too-deep tail after
  // it is accepted, and a non-UTF-8 byte after it leaves the pick at UTF-8. Nesting written inside
  // a comment does not count toward the depth.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a>caf\xC3\xA9</a>\r\n", true,
       TIXML_ENCODING_UTF8, "UTF-8 is read as UTF-8"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<a>caf\xC3\xA9</a>\n", true,
       TIXML_ENCODING_UTF8, "whatever the declaration names"},
      {"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<a>caf\xE9</a>\r\n", true,
       TIXML_ENCODING_LEGACY, "ANSI text is read byte by byte"},
      {"\xEF\xBB\xBF<a>\xE9", true, TIXML_ENCODING_LEGACY,
       "a sequence cut by the end of the text, which TinyXML reads past as UTF-8"},
      {deepest, true, TIXML_ENCODING_UTF8, "as deep as allowed"},
      {tooDeep, false, TIXML_ENCODING_UTF8, "one level deeper"},
      {Repeat("<a>", 100000), false, TIXML_ENCODING_UTF8, "a hundred thousand levels"},
      {Repeat("<a>&#x</a>x;", 300), false, TIXML_ENCODING_UTF8,
       "end tags hidden in character references"},
      {"<a/>" + std::string(1, '\0') + tooDeep, true, TIXML_ENCODING_UTF8,
       "TinyXML stops at the first NUL"},
      {"<a><!--" + tooDeep + "--></a>", true, TIXML_ENCODING_UTF8, "depth inside a comment"},
      {"\xC3\xA9" + std::string(1, '\0') + "\xE9", true, TIXML_ENCODING_UTF8,
       "the encoding is judged on what TinyXML reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    XmlScreen screen = ScreenXmlFile(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(screen.accept, c.accept);
    EXPECT_EQ(screen.encoding, c.encoding);
    // In every row the utf8 flag must agree with the chosen encoding.
    EXPECT_EQ(screen.utf8, c.encoding == TIXML_ENCODING_UTF8);
  }
}

// CRLF and a lone CR each become one LF, and the output stops at the first NUL: "a\r\0\rb" gives
// "a\n", since the CR before the NUL turns into LF and everything after the NUL is dropped.
TEST(XmlScreen, NormalisesLineEndsAsTinyXmlLoads) {
  const std::pair<std::string, std::string> cases[] = {
      {"a\r\nb\rc\nd", "a\nb\nc\nd"},
      {"\r\r\n\n\r", "\n\n\n\n"},
      {std::string("ab\0cd", 5), "ab"},
      {"no carriage return", "no carriage return"},
      {"\r", "\n"},
      {"\r\n", "\n"},
      {"x\r", "x\n"},
      {std::string("a\r\0\rb", 5), "a\n"},
      {"<a>\r\n  <b>one</b>\r\n\r\n  <c/>\r</a>\r\n", "<a>\n  <b>one</b>\n\n  <c/>\n</a>\n"},
  };
  for (const auto& [bytes, text] : cases)
    EXPECT_EQ(NormaliseLineEnds(bytes.data(), bytes.size()), text);
}

}  // namespace
