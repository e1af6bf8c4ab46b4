// Also covers xml_text.cpp.
// Documents written by XMLCreate and read back by XMLParse: UTF-8 in the file
// for text in any script, up to the limits; ANSI files of earlier versions
// still read as they did; the edge files' documented results; paths outside
// the ANSI code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qk_xml.h"
#include "support/temp_dir.h"
#include "xml/xml_test_support.h"

using qktest::ReadBytes;
using qktest::TempDir;
using xmltest::LoadBytes;
using xmltest::Out;
using xmltest::ToAnsi;
using xmltest::U;
using xmltest::W;

namespace {

// The declaration XMLCreate puts at the head of every saved file, with CRLF ends; every expected
// file below is built on it, so a change to the writer's header changes each comparison.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

// The UTF-8 of well-formed UTF-16, by the system's own converter.
std::string Utf8(const std::wstring& text) {
  // Each UTF-16 unit takes at most 3 UTF-8 bytes (a surrogate pair is two units for four bytes),
  // so size * 3 always suffices, and the buffer is then cut to the count the converter returns.
  // With WC_ERR_INVALID_CHARS a lone surrogate makes the call fail and return 0, giving an empty
  // string, so only well-formed text is passed in; the lone-surrogate test spells out its bytes
  // instead.
  const int size = static_cast<int>(text.size());
  std::string bytes(static_cast<size_t>(size) * 3, '\0');
  bytes.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text.data(),
                                                       size, bytes.data(),
                                                       static_cast<int>(bytes.size()), nullptr,
                                                       nullptr)));
  return bytes;
}

// Bytes in the system ANSI code page read as earlier versions read them.
std::wstring FromAnsi(const std::string& bytes) {
  // One byte never yields more than one UTF-16 unit here, so bytes.size() units is enough before
  // the cut to the returned count. The edge-file rows use this to state what the ANSI reading of a
  // byte run gives on whatever code page the machine has.
  std::wstring text(bytes.size(), L'\0');
  text.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                                      static_cast<int>(bytes.size()), text.data(),
                                                      static_cast<int>(text.size()))));
  return text;
}

// Each call saves to the same out.xml in dir, overwriting the previous case's file, and returns
// its raw bytes. EXPECT_EQ is used because ASSERT_EQ returns from the function and cannot be used
// in one that returns a value.
std::string Saved(XMLCreate& create, const TempDir& dir) {
  const std::filesystem::path path = dir / L"out.xml";
  EXPECT_EQ(create.SaveXml(U(path.wstring())), 1);
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// With kFace each repetition adds two units and four bytes, which the limit cases count on.
std::wstring Times(const std::wstring& piece, int times) {
  std::wstring text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// The three pieces differ in UTF-8 width so that unit and byte counts part ways: 2730 copies of
// kCjk are 2730 units but 8190 bytes.
const std::wstring kCjk = L"\u6620";                // 3 bytes in UTF-8
const std::wstring kFace = L"\U0001F600";           // a pair, 4 bytes
const std::wstring kCyrillic = L"\u0416";           // 2 bytes

// Text in every slot of a document (element name, attribute name and value,
// text, comment): the file holds exactly its UTF-8, and every query gives
// back the same UTF-16.
TEST(XmlRoundTrip, WritesUtf8AndReadsBackTheSameText) {
  struct Case {
    const char* what;
    std::wstring text;
  };
  const Case cases[] = {
      {"ASCII", L"Clip1"},
      {"Latin-1", L"\u00FCber_caf\u00E9_\u00FF\u00C6"},
      {"CJK", L"\u6620\u50CF_\u65E5\u672C\u8A9E"},
      {"Cyrillic", L"\u041F\u0440\u0438\u0432\u0435\u0442"},
      {"outside the BMP", L"\U0001F600\U0001F3AC\U00020BB7"},
      {"beyond Latin-1 in the ANSI code pages", L"\u20AC\u0152\u2122"},
      {"mixed", L"\u00FC\u6620\U0001F600\u0416a"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring& text = c.text;
    XMLCreate create;
    // The root has a nullptr parent; the item is named by the text, and the same text then goes
    // into attribute name, value, element text and comment, so any slot that converts differently
    // breaks the single byte comparison below.
    void** root = create.AddElementNode(nullptr, U(L"r"));
    void** item = create.AddElementNode(root, U(text));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(create.AddAttributeValue(item, U(text), U(text)), 1);
    ASSERT_EQ(create.AddElementValue(item, U(text)), 1);
    // The comment is added under root, not item, so it follows item as a sibling on its own line,
    // indented four spaces like item.
    ASSERT_EQ(create.AddCommentNode(root, nullptr, U(text)), 1);
    const std::string t = Utf8(text);
    // Every slot holds t, the UTF-8 of the text, with CRLF ends and four-space indentation; the
    // texts hold no markup characters, so the expected bytes need no escapes.
    EXPECT_EQ(Saved(create, dir), kDeclaration + "<r>\r\n    <" + t + " " + t + "=\"" + t +
                                      "\">" + t + "</" + t + ">\r\n    <!--" + t +
                                      "-->\r\n</r>\r\n");

    XMLParse parse;
    ASSERT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
    void** r = parse.GetNode(nullptr, U(L"r"), 0);
    // Finding the element by its own UTF-16 name shows that name lookup matches the text read back
    // from UTF-8.
    void** found = parse.GetNode(r, U(text), 0);
    ASSERT_NE(found, nullptr);
    Out name, value, byIndex, element, own;
    EXPECT_EQ(parse.GetNodeName(found, name.get()), 1);
    EXPECT_EQ(name.text(), text);
    // Each value is read two ways: W() wraps the pointer-returning GetNodeValue, while the other
    // overloads write into an Out buffer and return 1.
    EXPECT_EQ(W(parse.GetNodeValue(found)), text);
    EXPECT_EQ(parse.GetAttributeValue(found, U(text), value.get()), 1);
    EXPECT_EQ(value.text(), text);
    // Index 0 with a null name reads the first attribute by position, reaching the value without
    // the name lookup.
    EXPECT_EQ(parse.GetAttributeValue(found, 0, nullptr, byIndex.get()), 1);
    EXPECT_EQ(byIndex.text(), text);
    // GetElementValue looks up the named child of r and returns its text, reaching the same value
    // from the parent.
    EXPECT_EQ(parse.GetElementValue(r, U(text), element.get()), 1);
    EXPECT_EQ(element.text(), text);
    EXPECT_EQ(parse.GetNodeValue(found, own.get()), 1);
    EXPECT_EQ(own.text(), text);
    // The element and the comment, whose texts are both the text.
    EXPECT_EQ(parse.GetNamedNodeCount(r, U(text)), 2);
  }
}

// The limits are those of the ANSI versions, counted in UTF-8 now: 4095
// units and 8191 bytes for every name and text, 1023 bytes for attribute
// values written, 127 bytes for attribute names looked up.
TEST(XmlRoundTrip, KeepsTextAtTheUnitAndByteLimits) {
  // The slot picks which call receives the text; the enum's order also indexes the expected array
  // below.
  enum Slot { kText, kName, kComment, kValue };
  struct Case {
    const char* what;
    Slot slot;
    std::wstring text;
    bool accepted;
  };
  // Worked counts: 2730 CJK plus "a" is 8190 + 1 = 8191 bytes, plus "ab" 8192; "a" plus 2047 pairs
  // is 1 + 4094 = 4095 units but 1 + 8188 = 8189 bytes; 2048 pairs are 4096 units; 2731 CJK are
  // 8193 bytes; 341 CJK are 1023 bytes; "abc" plus 255 pairs is 3 + 1020 = 1023 bytes.
  const Case cases[] = {
      {"4095 ASCII units", kText, std::wstring(4095, L'a'), true},
      {"4096 units", kText, std::wstring(4096, L'a'), false},
      {"4095 units, two bytes each (8190 bytes)", kText, Times(kCyrillic, 4095), true},
      {"8191 bytes of CJK", kText, Times(kCjk, 2730) + L"a", true},
      {"8192 bytes of CJK", kText, Times(kCjk, 2730) + L"ab", false},
      {"4095 units ending in a whole pair", kText, L"a" + Times(kFace, 2047), true},
      {"4096 units of pairs", kText, Times(kFace, 2048), false},
      {"a name of 8191 bytes", kName, Times(kCjk, 2730) + L"a", true},
      {"a name of 8192 bytes", kName, Times(kCjk, 2730) + L"ab", false},
      {"a name of 4095 units", kName, L"a" + Times(kFace, 2047), true},
      {"a comment of 8191 bytes", kComment, Times(kCjk, 2730) + L"a", true},
      {"a comment of 4095 units ending in a whole pair", kComment, L"a" + Times(kFace, 2047), true},
      {"a comment of 8193 bytes", kComment, Times(kCjk, 2731), false},
      {"a value of 1023 bytes", kValue, Times(kCjk, 341), true},
      {"a value of 1024 bytes", kValue, Times(kCjk, 341) + L"a", false},
      {"a value of 1023 bytes outside the BMP", kValue, L"abc" + Times(kFace, 255), true},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMLCreate create;
    const bool named = c.slot == kName;
    // For kName the text becomes the root's name; every other slot uses a root called r.
    void** root = create.AddElementNode(nullptr, U(named ? c.text : L"r"));
    // A refused name leaves no root at all, so nothing can be added or saved.
    if (named && !c.accepted) {
      EXPECT_EQ(root, nullptr);
      continue;
    }
    ASSERT_NE(root, nullptr);
    // Stays 1 for kName, whose acceptance was already settled by a non-null root.
    int added = 1;
    if (c.slot == kText) added = create.AddElementValue(root, U(c.text));
    if (c.slot == kComment) added = create.AddCommentNode(root, nullptr, U(c.text));
    if (c.slot == kValue) added = create.AddAttributeValue(root, U(L"v"), U(c.text));
    EXPECT_EQ(added, c.accepted ? 1 : 0);
    if (!c.accepted) {
      // A refused text leaves the root empty, so the file shows the call wrote nothing rather than
      // a shortened text.
      EXPECT_EQ(Saved(create, dir), kDeclaration + "<r />\r\n");  // refused, never cut
      continue;
    }
    const std::string t = Utf8(c.text);
    // Indexed by c.slot, so the four strings must stay in the Slot enum's order: text, name,
    // comment, value.
    const std::string expected[] = {
        "<r>" + t + "</r>\r\n", "<" + t + " />\r\n", "<r>\r\n    <!--" + t + "-->\r\n</r>\r\n",
        "<r v=\"" + t + "\" />\r\n"};
    EXPECT_EQ(Saved(create, dir), kDeclaration + expected[c.slot]);

    XMLParse parse;
    ASSERT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
    void** r = parse.GetNode(nullptr, U(named ? c.text : L"r"), 0);
    ASSERT_NE(r, nullptr);
    Out out;
    switch (c.slot) {
      case kText:
        EXPECT_EQ(parse.GetNodeValue(r, out.get()), 1);
        break;
      case kName:
        EXPECT_EQ(parse.GetNodeName(r, out.get()), 1);
        break;
      case kComment:
        EXPECT_EQ(parse.GetNamedNodeCount(r, U(c.text)), 1);
        // "*" picks the first child, the comment; asking its name gives 0, and the following
        // GetNodeValue then overwrites out with the comment's text.
        EXPECT_EQ(parse.GetNodeName(parse.GetNode(r, U(L"*"), 0), out.get()), 0);
        EXPECT_EQ(parse.GetNodeValue(r, out.get()), 1);  // the comment is the only child
        break;
      case kValue:
        EXPECT_EQ(parse.GetAttributeValue(r, U(L"v"), out.get()), 1);
        break;
    }
    EXPECT_EQ(out.text(), c.text);
    // A 4095-unit text plus its terminator fills all 4096 units, so an intact guard shows no write
    // ran past the buffer at exactly the limit.
    EXPECT_TRUE(out.guardIntact());
  }
}

// Texts of files have no limit: what a query gives is cut at 4095 units,
// between whole characters, however many bytes they take.
TEST(XmlRoundTrip, CutsLongTextsOfFilesAtWholeCharacters) {
  struct Case {
    const char* what;
    std::wstring text;
    std::wstring read;
  };
  // Each text passes 4095 units: 5000 CJK (15000 bytes), "a" plus 2048 pairs (4097 units), 9000
  // Cyrillic (18000 bytes). In the pair row the first 4095 units are "a" and 2047 whole pairs, so
  // the cut keeps them and drops the 2048th pair entirely.
  const Case cases[] = {
      {"three bytes a unit", Times(kCjk, 5000), Times(kCjk, 4095)},
      {"a pair across the cut", L"a" + Times(kFace, 2048), L"a" + Times(kFace, 2047)},
      {"two bytes a unit", Times(kCyrillic, 9000), Times(kCyrillic, 4095)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMLParse parse;
    const std::string t = Utf8(c.text);
    // The bytes carry no declaration; the same long text is both attribute v and element text, so
    // both read paths meet the cut.
    ASSERT_EQ(LoadBytes(parse, dir, "<r v=\"" + t + "\">" + t + "</r>"), 1);
    void** r = parse.GetNode(nullptr, U(L"r"), 0);
    Out text, value, name;
    EXPECT_EQ(parse.GetNodeValue(r, text.get()), 1);
    EXPECT_EQ(text.text(), c.read);
    EXPECT_TRUE(text.guardIntact());
    EXPECT_EQ(parse.GetAttributeValue(r, U(L"v"), value.get()), 1);
    EXPECT_EQ(value.text(), c.read);
    // The first child is the text node; its name query is expected to give the text too, cut the
    // same way, as is the pointer form of GetNodeValue.
    void** textNode = parse.GetNode(r, U(L"*"), 0);
    EXPECT_EQ(parse.GetNodeName(textNode, name.get()), 1);
    EXPECT_EQ(name.text(), c.read);
    EXPECT_EQ(W(parse.GetNodeValue(textNode)), c.read);
  }
}

TEST(XmlRoundTrip, LooksUpAttributeNamesOfUpTo127Bytes) {
  TempDir dir;
  // Both names are written, as the two asserts below show; only lookup by name has the 127-byte
  // ceiling.
  const std::wstring fits = Times(kCjk, 42) + L"a";  // 127 bytes
  const std::wstring tooLong = Times(kCjk, 43);      // 129 bytes
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(L"r"));
  ASSERT_EQ(create.AddAttributeValue(root, U(fits), U(L"1")), 1);
  ASSERT_EQ(create.AddAttributeValue(root, U(tooLong), U(L"2")), 1);
  Saved(create, dir);
  XMLParse parse;
  ASSERT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
  void** r = parse.GetNode(nullptr, U(L"r"), 0);
  Out one, two, second;
  EXPECT_EQ(parse.GetAttributeValue(r, U(fits), one.get()), 1);
  EXPECT_EQ(one.text(), L"1");
  // The 129-byte name is refused on lookup, and the empty result shows the buffer's first unit was
  // set to 0, since the marker is not 0 and text() stops at the first 0.
  EXPECT_EQ(parse.GetAttributeValue(r, U(tooLong), two.get()), 0);
  EXPECT_EQ(two.text(), L"");
  // Index 1 still reaches the second attribute, so it was stored and read back; only name lookup
  // is limited.
  EXPECT_EQ(parse.GetAttributeValue(r, 1, nullptr, second.get()), 1);
  EXPECT_EQ(second.text(), L"2");
}

// What is written is UTF-8 even for UTF-16 that is not well formed.
TEST(XmlRoundTrip, WritesALoneSurrogateAsTheReplacementCharacter) {
  TempDir dir;
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(L"r"));
  // 0xD800 is a high surrogate followed by 'b' rather than a low one, and 0xDC00 is a low
  // surrogate with no high one before it, so each stands alone.
  const wchar_t lone[] = {L'a', 0xD800, L'b', 0xDC00, 0};
  ASSERT_EQ(create.AddElementValue(root, U(lone)), 1);
  // The literal is split after \xBD because b is a hex digit and would otherwise join the escape.
  // Each lone surrogate becomes the three bytes of the replacement character.
  EXPECT_EQ(Saved(create, dir),
            kDeclaration + "<r>a\xEF\xBF\xBD" "b\xEF\xBF\xBD</r>\r\n");
  XMLParse parse;
  ASSERT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
  Out text;
  EXPECT_EQ(parse.GetNodeValue(parse.GetNode(nullptr, U(L"r"), 0), text.get()), 1);
  EXPECT_EQ(text.text(), L"a\uFFFDb\uFFFD");
}

// A file as earlier versions wrote it: the text in the ANSI code page under a
// "utf-8" declaration. It is not UTF-8, so it reads as it always did.
TEST(XmlRoundTrip, ReadsAnsiFilesOfEarlierVersionsAsBefore) {
  const std::wstring name = L"Gr\u00F6\u00DFe", text = L"caf\u00E9", value = L"\u20AC \u00E9";
  const std::wstring comment = L"\u00FC";
  bool exact = false;
  // Converting all the texts at once tells whether each character has a place in the ANSI code
  // page; the test skips when one does not, or when that code page is UTF-8, where the bytes would
  // already be UTF-8 and the legacy reading would not be used.
  ToAnsi(name + text + value + comment, &exact);
  if (!exact || GetACP() == CP_UTF8) GTEST_SKIP() << "the ANSI code page cannot hold the text";

  TempDir dir;
  // The same layout XMLCreate writes, with every piece in ANSI bytes instead of UTF-8, under the
  // same utf-8 declaration.
  const std::string ansi = kDeclaration + "<root>\r\n    <" + ToAnsi(name) + " " + ToAnsi(name) +
                           "=\"" + ToAnsi(value) + "\">" + ToAnsi(text) + "</" + ToAnsi(name) +
                           ">\r\n    <!--" + ToAnsi(comment) + "-->\r\n</root>\r\n";
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, ansi), 1);
  void** root = parse.GetNode(nullptr, U(L"root"), 0);
  void** item = parse.GetNode(root, U(name), 0);
  ASSERT_NE(item, nullptr);
  Out nameOut, textOut, valueOut;
  EXPECT_EQ(parse.GetNodeName(item, nameOut.get()), 1);
  EXPECT_EQ(nameOut.text(), name);
  EXPECT_EQ(parse.GetElementValue(root, U(name), textOut.get()), 1);
  EXPECT_EQ(textOut.text(), text);
  EXPECT_EQ(parse.GetAttributeValue(item, U(name), valueOut.get()), 1);
  EXPECT_EQ(valueOut.text(), value);
  // The comment's text is found by GetNamedNodeCount, as in the first test, so comments too are
  // read in the ANSI code page.
  EXPECT_EQ(parse.GetNamedNodeCount(root, U(comment)), 1);
}

TEST(XmlRoundTrip, ReadsTheByteFCAsUUmlautInCodePage1252) {
  // The character a byte stands for depends on the code page, so only 1252 is checked.
  if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page is " << GetACP();
  TempDir dir;
  XMLParse parse;
  // The literal is split after \xFC because b and e are hex digits. The byte 0xFC followed by
  // ASCII is not valid UTF-8, so the file is read in code page 1252.
  ASSERT_EQ(LoadBytes(parse, dir, "<Clip name=\"\xFC" "ber\">\xFC</Clip>"), 1);
  void** clip = parse.GetNode(nullptr, U(L"Clip"), 0);
  Out name, text;
  EXPECT_EQ(parse.GetAttributeValue(clip, U(L"name"), name.get()), 1);
  EXPECT_EQ(name.text(), L"\u00FCber");
  EXPECT_EQ(parse.GetNodeValue(clip, text.get()), 1);
  EXPECT_EQ(text.text(), L"\u00FC");
}

// Files at the border of the two readings. Each row's result is the one
// qk_xml.h and docs/deviations.md document.
TEST(XmlRoundTrip, EdgeFilesGiveTheirDocumentedResults) {
  // Each row gives the bytes, Load's expected result, and the expected attribute value and first
  // child text, which are checked even when Load returns 0.
  struct Case {
    const char* what;
    std::string bytes;
    int loaded;
    std::wstring value;  // of attribute v of the root "a"
    std::wstring text;   // the root's first child
  };
  const std::string u = "\xC3\xBC";            // ü in UTF-8
  const std::string day = "\xE6\x97\xA5";       // U+65E5 in UTF-8
  // In the ANSI rows the choice covers the whole file: the valid UTF-8 of the attribute is read
  // through FromAnsi too, giving its ANSI characters rather than one ü. The unfinished file makes
  // Load return 0, yet a and its texts stay readable.
  const Case cases[] = {
      {"a UTF-8 byte-order mark, then UTF-8: skipped, read as UTF-8",
       "\xEF\xBB\xBF<a v=\"" + u + "\">" + day + "</a>", 1, L"\u00FC", L"\u65E5"},
      {"a UTF-8 file whose declaration names another encoding: read as UTF-8",
       "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a v=\"" + u + "\">" + day + "</a>", 1,
       L"\u00FC", L"\u65E5"},
      {"character references of a UTF-8 file: UTF-8, U+FFFD where no character is",
       "<a v=\"&#252;\">&#x6620;&#xD800;&#x1F600;</a>", 1, L"\u00FC",
       L"\u6620\uFFFD\uFFFD\uFFFD\U0001F600"},
      {"an invalid byte in the middle: the whole file in the ANSI code page",
       "<a v=\"" + u + "\">\xFC" + day + "</a>", 1, FromAnsi(u), FromAnsi("\xFC" + day)},
      {"a sequence cut by the end of the file: the ANSI code page",
       "<a v=\"" + u + "\">" + day + "</a>\n\xE6\x98", 1, FromAnsi(u), FromAnsi(day)},
      {"a sequence cut by the end of an unfinished file: refused, read in the ANSI code page",
       "<a v=\"" + u + "\">\xE6\x98", 0, FromAnsi(u), FromAnsi("\xE6\x98")},
      {"bytes after a NUL play no part: UTF-8",
       "<a v=\"" + u + "\">" + day + "</a>" + std::string(1, '\0') + "\xFC", 1, L"\u00FC",
       L"\u65E5"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    XMLParse parse;
    // EXPECT rather than ASSERT, so the unfinished row goes on to check the partly read tree.
    EXPECT_EQ(LoadBytes(parse, dir, c.bytes), c.loaded);
    void** a = parse.GetNode(nullptr, U(L"a"), 0);
    ASSERT_NE(a, nullptr);
    Out value, text;
    EXPECT_EQ(parse.GetAttributeValue(a, U(L"v"), value.get()), 1);
    EXPECT_EQ(value.text(), c.value);
    EXPECT_EQ(parse.GetNodeValue(a, text.get()), 1);
    EXPECT_EQ(text.text(), c.text);
  }

  // A byte-order mark before text that is not UTF-8: refused, as before.
  XMLParse parse;
  // With a byte-order mark before a byte that is not UTF-8, Load returns 0 and no tree is left,
  // unlike the unfinished file above, where a stays readable.
  EXPECT_EQ(LoadBytes(parse, dir, "\xEF\xBB\xBF<a>\xFC</a>"), 0);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"a"), 0), nullptr);
}

TEST(XmlRoundTrip, PathsOutsideTheAnsiCodePage) {
  const std::wstring folderName = L"\u0434\u0430\u043D\u043D\u044B\u0435";
  const std::wstring fileName = L"\u65E5\u672C_\u03A9.xml";
  bool exact = true;
  // exact is cleared only when a character falls back to the default; when the ANSI code page is
  // UTF-8, ToAnsi passes no flag, exact stays true, and the test skips there too.
  ToAnsi(folderName + fileName, &exact);
  if (exact) GTEST_SKIP() << "the ANSI code page holds every character of the path";

  TempDir dir;
  // The folder is made here so that SaveXml writes into a directory that already exists.
  std::filesystem::create_directory(dir / folderName);
  const std::filesystem::path path = dir / folderName / fileName;
  XMLCreate create;
  create.AddElementValue(create.AddElementNode(nullptr, U(L"root")), U(L"here"));
  ASSERT_EQ(create.SaveXml(U(path.wstring())), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The fresh folder holds one file, so its first entry is the saved file; comparing its name
  // shows the name on disk kept every character of the path.
  EXPECT_EQ(std::filesystem::directory_iterator(dir / folderName)->path().filename(), fileName);

  XMLParse parse;
  ASSERT_EQ(parse.Load(U(path.wstring())), 1);
  Out text;
  EXPECT_EQ(parse.GetNodeValue(parse.GetNode(nullptr, U(L"root"), 0), text.get()), 1);
  EXPECT_EQ(text.text(), L"here");
}

}  // namespace
