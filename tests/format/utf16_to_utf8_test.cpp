#include "format/utf16_to_utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> LittleEndian(const std::u16string& units) {
  std::vector<uint8_t> bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<uint8_t>(u >> 8));
  }
  return bytes;
}

// ASCII runs take a faster path four units at a time; every case is also
// placed after runs of each length, so that each unit falls on each place of
// that path, and appended to text already there.
TEST(Utf16ToUtf8, EveryUnitWhereverItFalls) {
  struct Case {
    std::u16string units;
    std::string utf8;
  };
  const Case cases[] = {
      {u"", ""},
      {u"abc", "abc"},
      {u"\u007F", "\x7F"},
      {u"\u0080\u07FF", "\xC2\x80\xDF\xBF"},
      {u"\u0800\uFFFF", "\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"\u0100", "\xC4\x80"},              // low byte zero, not ASCII
      {u"\u0141", "\xC5\x81"},              // low byte 'A'
      {u"\U0001F600", "\xF0\x9F\x98\x80"},  // a surrogate pair
      {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
      {std::u16string(1, char16_t(0xD83D)), "\xEF\xBF\xBD"},  // a high surrogate at the end
      {std::u16string(1, char16_t(0xDE00)) + u"a",
       "\xEF\xBF\xBD"
       "a"},  // a low one alone
      {std::u16string(1, char16_t(0xD83D)) + u"a",
       "\xEF\xBF\xBD"
       "a"},  // a high one, then no low
      {std::u16string(2, char16_t(0xD83D)) + char16_t(0xDE00), "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
  };
  for (size_t lead = 0; lead <= 5; ++lead)
    for (const Case& c : cases) {
      std::u16string units = std::u16string(lead, u'x') + c.units + u"yz";
      std::vector<uint8_t> bytes = LittleEndian(units);
      std::string out = "kept";
      AppendUtf16LeAsUtf8(bytes.data(), units.size(), &out);
      EXPECT_EQ(out, "kept" + std::string(lead, 'x') + c.utf8 + "yz")
          << "lead " << lead << ": " << c.utf8;
    }
}

}  // namespace
