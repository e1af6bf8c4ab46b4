// UTF-8 as the XML classes read it: which texts are UTF-8, and their UTF-16.
#include "xml/xml_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

TEST(XmlUtf8, RecognisesUtf8) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain", true},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBB\xBF", true},
      {"caf\xE9", false},                 // ANSI byte
      {"\xC3", false},                    // truncated
      {"\xE2\x82", false},                // truncated
      {"\x80", false},                    // stray continuation byte
      {"\xC0\xAF", false},                // overlong
      {"\xE0\x80\xAF", false},            // overlong
      {"\xED\xA0\x80", false},            // surrogate
      {"\xF4\x90\x80\x80", false},        // past U+10FFFF
      {"\xF5\x80\x80\x80", false},        // never a lead byte
      {"\xE2\x28\xA1", false},            // bad continuation
  };
  for (const auto& [bytes, utf8] : cases)
    EXPECT_EQ(IsUtf8(bytes.data(), bytes.size()), utf8) << bytes;
}

std::u16string Decode(const std::string& bytes, size_t limit = 4095) {
  std::u16string out(limit + 4, u'#');
  out.resize(DecodeUtf8(bytes.data(), bytes.size(), out.data(), limit));
  return out;
}

TEST(XmlUtf8, DecodesEveryFormAndReplacesWhatIsNotUtf8) {
  const std::pair<std::string, std::u16string> cases[] = {
      {"", u""},
      {"plain", u"plain"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xE6\x98\xA0\xE5\x83\x8F", u"\u6620\u50CF"},
      {"\xD0\x9A\xD0\xBB\xD0\xB8\xD0\xBF", u"\u041A\u043B\u0438\u043F"},
      {"\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF", u"\U0001F600\U0010FFFF"},
      {"\xEF\xBF\xBF\xEE\x80\x80", u"\uFFFF\uE000"},
      // One U+FFFD per byte that starts no well-formed sequence.
      {"a\xFC" "b", u"a\uFFFDb"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},                       // overlong
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},              // a surrogate, as TinyXML writes &#xD800;
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},    // past U+10FFFF
      {"\xE6\x98", u"\uFFFD\uFFFD"},                       // cut by the end
      {"\xE6\x98<", u"\uFFFD\uFFFD<"},                     // cut by another character
      {"\xF0\x9F\x98\xC3\xA9", u"\uFFFD\uFFFD\uFFFD\u00E9"},
  };
  for (const auto& [bytes, units] : cases) EXPECT_EQ(Decode(bytes), units) << bytes;
}

TEST(XmlUtf8, CutsAtTheLimitBetweenWholeCharacters) {
  const std::string face = "\xF0\x9F\x98\x80";  // two units
  EXPECT_EQ(Decode("a" + face, 3), u"a\U0001F600");
  EXPECT_EQ(Decode("a" + face, 2), u"a");  // never half a pair
  EXPECT_EQ(Decode("a" + face + "b", 2), u"a");  // nor what follows it
  EXPECT_EQ(Decode("abc", 2), u"ab");
  EXPECT_EQ(Decode("abc", 0), u"");

  // The interface's 4095 units, from up to three bytes a unit.
  std::string cjk;
  for (int i = 0; i < 4096; ++i) cjk += "\xE6\x98\xA0";
  const std::u16string units = Decode(cjk);
  EXPECT_EQ(units, std::u16string(4095, u'\u6620'));
  std::string faces;
  for (int i = 0; i < 2048; ++i) faces += face;
  EXPECT_EQ(Decode(faces).size(), 4094u);
}

// A NUL in the middle of the bytes is a character like any other; callers
// pass the length up to the terminator.
TEST(XmlUtf8, DecodesExactlyTheBytesItIsGiven) {
  const std::string bytes("a\0\xC3\xA9", 4);
  EXPECT_EQ(Decode(bytes), std::u16string(u"a\0\u00E9", 3));
  EXPECT_EQ(Decode(bytes.substr(0, 3)), std::u16string(u"a\0\uFFFD", 3));
}

}  // namespace
