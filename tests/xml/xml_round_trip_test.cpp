// Also covers xml_text.cpp.
// Documents written by XMLCreate and read back by XMLParse: non-ASCII text in
// the ANSI code page, and paths outside that code page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qk_xml.h"
#include "support/temp_dir.h"
#include "xml/xml_test_support.h"

using qktest::ReadBytes;
using qktest::TempDir;
using xmltest::Out;
using xmltest::ToAnsi;
using xmltest::U;

namespace {

// Non-ASCII characters placed where a reader that took the file for UTF-8
// would swallow what follows them: before an end tag, a closing quote, a
// blank.
const wchar_t kName[] = L"Gr\u00F6\u00DFe";
const wchar_t kText[] = L"caf\u00E9";
const wchar_t kValue[] = L"\u20AC \u00E9";
const wchar_t kComment[] = L"\u00FC";

TEST(XmlRoundTrip, KeepsAnsiTextThroughTheFile) {
  bool exact = false;
  ToAnsi(std::wstring(kName) + kText + kValue + kComment, &exact);
  if (!exact) GTEST_SKIP() << "the ANSI code page cannot hold the test's characters";

  TempDir dir;
  const std::wstring path = (dir / L"round.xml").wstring();
  {
    XMLCreate create;
    void** root = create.AddElementNode(nullptr, U(L"root"));
    void** item = create.AddElementNode(root, U(kName));
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(create.AddAttributeValue(item, U(kName), U(kValue)), 1);
    ASSERT_EQ(create.AddElementValue(item, U(kText)), 1);
    ASSERT_EQ(create.AddCommentNode(root, nullptr, U(kComment)), 1);
    ASSERT_EQ(create.SaveXml(U(path)), 1);
  }
  // The file holds the text in the ANSI code page, under a "utf-8" declaration.
  auto bytes = ReadBytes(path);
  const std::string expected = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<root>\r\n    <" +
                               ToAnsi(kName) + " " + ToAnsi(kName) + "=\"" + ToAnsi(kValue) +
                               "\">" + ToAnsi(kText) + "</" + ToAnsi(kName) + ">\r\n    <!--" +
                               ToAnsi(kComment) + "-->\r\n</root>\r\n";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  XMLParse parse;
  ASSERT_EQ(parse.Load(U(path)), 1);
  void** root = parse.GetNode(nullptr, U(L"root"), 0);
  void** item = parse.GetNode(root, U(kName), 0);
  ASSERT_NE(item, nullptr);
  Out name, text, value, comment;
  EXPECT_EQ(parse.GetNodeName(item, name.get()), 1);
  EXPECT_EQ(name.text(), kName);
  EXPECT_EQ(parse.GetElementValue(root, U(kName), text.get()), 1);
  EXPECT_EQ(text.text(), kText);
  EXPECT_EQ(parse.GetAttributeValue(item, U(kName), value.get()), 1);
  EXPECT_EQ(value.text(), kValue);
  EXPECT_EQ(parse.GetNamedNodeCount(root, U(kComment)), 1);
}

// UTF-8 files keep TinyXML's own reading, byte-order mark included; their
// bytes come back through the ANSI code page as they are.
TEST(XmlRoundTrip, ReadsUtf8FilesAsTinyXmlDoes) {
  TempDir dir;
  const std::string utf8Text = "caf\xC3\xA9";
  qktest::WriteText(dir / L"utf8.xml", "\xEF\xBB\xBF<a>" + utf8Text + "</a>");
  XMLParse parse;
  ASSERT_EQ(parse.Load(U((dir / L"utf8.xml").wstring())), 1);
  Out text;
  EXPECT_EQ(parse.GetNodeValue(parse.GetNode(nullptr, U(L"a"), 0), text.get()), 1);
  std::wstring expected(utf8Text.size(), L'\0');
  expected.resize(static_cast<size_t>(MultiByteToWideChar(
      CP_ACP, 0, utf8Text.data(), static_cast<int>(utf8Text.size()), expected.data(),
      static_cast<int>(expected.size()))));
  EXPECT_EQ(text.text(), expected);
}

TEST(XmlRoundTrip, PathsOutsideTheAnsiCodePage) {
  const std::wstring folderName = L"\u0434\u0430\u043D\u043D\u044B\u0435";
  const std::wstring fileName = L"\u65E5\u672C_\u03A9.xml";
  bool exact = true;
  ToAnsi(folderName + fileName, &exact);
  if (exact) GTEST_SKIP() << "the ANSI code page holds every character of the path";

  TempDir dir;
  std::filesystem::create_directory(dir / folderName);
  const std::filesystem::path path = dir / folderName / fileName;
  XMLCreate create;
  create.AddElementValue(create.AddElementNode(nullptr, U(L"root")), U(L"here"));
  ASSERT_EQ(create.SaveXml(U(path.wstring())), 1);
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(std::filesystem::directory_iterator(dir / folderName)->path().filename(), fileName);

  XMLParse parse;
  ASSERT_EQ(parse.Load(U(path.wstring())), 1);
  Out text;
  EXPECT_EQ(parse.GetNodeValue(parse.GetNode(nullptr, U(L"root"), 0), text.get()), 1);
  EXPECT_EQ(text.text(), L"here");
}

}  // namespace
