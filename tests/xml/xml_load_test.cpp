// From file bytes to a document that holds UTF-8: UTF-8 files parsed as
// UTF-8, other files byte by byte with every name and value converted.
#include "xml/xml_load.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/latin1_to_utf8.h"
#include "support/repeat_text.h"
#include "xml/xml_depth.h"

namespace {

// Load clears this first, so each test sees only its own load's calls.
std::vector<std::string> g_converted;  // what the converter was given, in order

// Latin-1 to UTF-8, standing in for the ANSI code page; records its calls.
std::string Latin1ToUtf8(const std::string& text) {
  g_converted.push_back(text);
  return qktest::Latin1ToUtf8(text);
}

// The document is kept even when ok is false, so tests can inspect what was built before an error.
struct Loaded {
  bool ok;
  TiXmlDocument document;
};

// Takes its own copy of the bytes, so the pointer given to ParseXmlFileBytes refers to a string
// local to this call.
void Load(std::string bytes, Loaded* loaded) {
  g_converted.clear();
  loaded->ok = ParseXmlFileBytes(&bytes, &loaded->document, Latin1ToUtf8);
}

TEST(XmlLoad, ParsesUtf8AsUtf8WithoutConverting) {
  const std::string declarations[] = {
      "", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n",
      // The bytes decide, not the declaration, nor its absence.
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "\xEF\xBB\xBF"};
  for (const std::string& declaration : declarations) {
    SCOPED_TRACE(declaration);
    Loaded loaded;
    Load(declaration + "<r\xC3\xBC a\xC3\xBC=\"\xE6\x98\xA0\">&#x6620;&#252;&#x1F600;\xD0\x9A</r\xC3\xBC>",
         &loaded);
    ASSERT_TRUE(loaded.ok);
    EXPECT_TRUE(g_converted.empty());
    const TiXmlElement* root = loaded.document.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "r\xC3\xBC");
    EXPECT_STREQ(root->Attribute("a\xC3\xBC"), "\xE6\x98\xA0");
    // Character references become UTF-8 too.
    EXPECT_STREQ(root->GetText(), "\xE6\x98\xA0\xC3\xBC\xF0\x9F\x98\x80\xD0\x9A");
  }
}

// Bytes such as \xFC are not valid UTF-8, so the whole file is read byte by byte despite its utf-8
// declaration.
TEST(XmlLoad, ConvertsEveryNameAndValueOfAFileReadByteByByte) {
  Loaded loaded;
  Load("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<r\xFC x=\"1\" n\xE9=\"v\xE9\"><!--c\xFC--><b>t\xE9</b><c><![CDATA[\xE0]]></c>&#252;"
       "<!DOCTYPE \xE9></r\xFC>",
       &loaded);
  ASSERT_TRUE(loaded.ok);
  // In document order: each non-ASCII name, value, comment, text and CDATA, the byte \xFC produced
  // by &#252;, and the unknown DOCTYPE node's text.
  const std::vector<std::string> converted = {"r\xFC", "n\xE9", "v\xE9", "c\xFC", "t\xE9",
                                              "\xE0", "\xFC", "!DOCTYPE \xE9"};
  EXPECT_EQ(g_converted, converted);  // ASCII text ("x", "1", "b", "c") is left alone

  const TiXmlElement* root = loaded.document.RootElement();
  ASSERT_NE(root, nullptr);
  EXPECT_STREQ(root->Value(), "r\xC3\xBC");
  EXPECT_STREQ(root->Attribute("n\xC3\xA9"), "v\xC3\xA9");
  EXPECT_STREQ(root->Attribute("x"), "1");
  EXPECT_STREQ(root->FirstChild()->Value(), "c\xC3\xBC");
  EXPECT_STREQ(root->FirstChildElement("b")->GetText(), "t\xC3\xA9");
  const TiXmlText* cdata = root->FirstChildElement("c")->FirstChild()->ToText();
  ASSERT_NE(cdata, nullptr);
  EXPECT_TRUE(cdata->CDATA());
  EXPECT_STREQ(cdata->Value(), "\xC3\xA0");
}

TEST(XmlLoad, ConvertsWhatTinyXmlBuiltBeforeAnError) {
  Loaded loaded;
  // Parsing stops at the unclosed <b>, yet r\xFC and \xE9, already built, are converted.
  Load("<r\xFC><a>\xE9</a><b>", &loaded);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(g_converted, (std::vector<std::string>{"r\xFC", "\xE9"}));
}

TEST(XmlLoad, ConvertsTheDeepestAllowedDocumentWithoutRecursion) {
  Loaded loaded;
  Load(qktest::Repeat("<\xE9>", kMaxXmlDepth) + "\xFC" + qktest::Repeat("</\xE9>", kMaxXmlDepth),
       &loaded);
  ASSERT_TRUE(loaded.ok);
  // One conversion per element name plus one for the innermost text.
  EXPECT_EQ(g_converted.size(), static_cast<size_t>(kMaxXmlDepth) + 1);
  const TiXmlNode* node = loaded.document.RootElement();
  // kMaxXmlDepth - 1 steps down from the root reach the deepest element.
  for (int level = 1; level < kMaxXmlDepth; ++level) node = node->FirstChild();
  EXPECT_STREQ(node->Value(), "\xC3\xA9");
  EXPECT_STREQ(node->FirstChild()->Value(), "\xC3\xBC");
}

TEST(XmlLoad, RefusesTooDeepTextsBeforeParsingOrConverting) {
  Loaded loaded;
  // One level past the limit: refused before parsing, so the document stays empty and nothing is
  // converted.
  Load(qktest::Repeat("<\xE9>", kMaxXmlDepth + 1) + qktest::Repeat("</\xE9>", kMaxXmlDepth + 1),
       &loaded);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.document.FirstChild(), nullptr);
  EXPECT_TRUE(g_converted.empty());
}

}  // namespace
