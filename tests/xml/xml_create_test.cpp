// XMLCreate: documents built, printed as TinyXML prints and saved in text mode.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "qk_xml.h"
#include "support/temp_dir.h"
#include "xml/xml_test_support.h"

using qktest::ReadBytes;
using qktest::TempDir;
using xmltest::LoadBytes;
using xmltest::Out;
using xmltest::U;

namespace {

// Every expected file below is this declaration followed by the printed tree, with each line
// ending in CR LF.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n";

// Saves to dir/name, expects SaveXml to report 1, and returns the file's raw bytes so that
// comparisons see the CR LF line ends exactly. The default name means repeated saves overwrite one
// file.
std::string Saved(XMLCreate& create, const TempDir& dir, const wchar_t* name = L"out.xml") {
  std::filesystem::path path = dir / name;
  EXPECT_EQ(create.SaveXml(U(path.wstring())), 1);
  auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// One printing case: a label for SCOPED_TRACE, a builder run on a fresh XMLCreate, and the exact
// bytes the saved file must hold.
struct PrintCase {
  const char* what;
  std::function<void(XMLCreate&)> build;
  std::string file;
};

TEST(XmlCreate, SavesAsTinyXmlPrintsWithCrLf) {
  const PrintCase cases[] = {
      {"root with one item",
       [](XMLCreate& c) {
         // A null parent starts the document's root; the returned handles serve as parents for
         // later nodes.
         void** root = c.AddElementNode(nullptr, U(L"root"));
         void** item = c.AddElementNode(root, U(L"item"));
         EXPECT_EQ(c.AddAttributeValue(item, U(L"id"), U(L"7")), 1);
         EXPECT_EQ(c.AddElementValue(item, U(L"x")), 1);
       },
       kDeclaration + "<root>\r\n    <item id=\"7\">x</item>\r\n</root>\r\n"},
      {"a comment inside the item",
       [](XMLCreate& c) {
         void** root = c.AddElementNode(nullptr, U(L"root"));
         void** item = c.AddElementNode(root, U(L"item"));
         c.AddElementValue(item, U(L"x"));
         // Only the second string, "note", reaches the file. With a comment beside its text, the
         // item keeps "x" inline, puts the comment on its own deeper-indented line and indents its
         // end tag back.
         EXPECT_EQ(c.AddCommentNode(item, U(L"ignored"), U(L"note")), 1);
       },
       kDeclaration + "<root>\r\n    <item>x\r\n        <!--note-->\r\n    </item>\r\n</root>\r\n"},
      {"an attribute set twice keeps its place",
       [](XMLCreate& c) {
         void** e = c.AddElementNode(nullptr, U(L"e"));
         c.AddAttributeValue(e, U(L"a"), U(L"1"));
         c.AddAttributeValue(e, U(L"b"), U(L"2"));
         // Setting "a" again replaces its value where it stands, so a=3 is still printed before
         // b=2.
         EXPECT_EQ(c.AddAttributeValue(e, U(L"a"), U(L"3")), 1);
       },
       kDeclaration + "<e a=\"3\" b=\"2\" />\r\n"},
      {"a second root starts over",
       [](XMLCreate& c) {
         void** root = c.AddElementNode(nullptr, U(L"root"));
         c.AddElementNode(root, U(L"item"));
         // A null parent once a root exists replaces the whole document: only <other /> is saved.
         c.AddElementNode(nullptr, U(L"other"));
       },
       kDeclaration + "<other />\r\n"},
      {"escaping",
       [](XMLCreate& c) {
         void** e = c.AddElementNode(nullptr, U(L"e"));
         // A value holding a double quote is printed in single quotes, with its quotes as &quot;.
         // Other values use double quotes; text escapes <, &, > and the apostrophe.
         c.AddAttributeValue(e, U(L"q"), U(L"say \"hi\""));
         c.AddAttributeValue(e, U(L"r"), U(L"<&>"));
         c.AddElementValue(e, U(L"a<b&c>'"));
       },
       kDeclaration +
           "<e q='say &quot;hi&quot;' r=\"&lt;&amp;&gt;\">a&lt;b&amp;c&gt;&apos;</e>\r\n"},
      {"two texts are two nodes; null strings are empty",
       [](XMLCreate& c) {
         void** e = c.AddElementNode(nullptr, U(L"e"));
         c.AddElementValue(e, U(L"a"));
         c.AddElementValue(e, U(L"b"));
         // A null value prints as k="" and a null comment as an empty comment, and both calls
         // still report 1; the texts a and b print side by side as "ab".
         EXPECT_EQ(c.AddAttributeValue(e, U(L"k"), nullptr), 1);
         EXPECT_EQ(c.AddCommentNode(e, nullptr, nullptr), 1);
       },
       kDeclaration + "<e k=\"\">ab\r\n    <!---->\r\n</e>\r\n"},
  };
  // A new directory and XMLCreate per case keep each case's file and document apart.
  for (const PrintCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    XMLCreate create;
    c.build(create);
    EXPECT_EQ(Saved(create, dir), c.file);
  }
}

TEST(XmlCreate, ReportsSavesThatDidNotReachTheFile) {
  TempDir dir;
  XMLCreate create;
  std::filesystem::path path = dir / L"out.xml";
  // Without a root, SaveXml returns 0 and creates no file.
  EXPECT_EQ(create.SaveXml(U(path.wstring())), 0);  // nothing built yet
  EXPECT_FALSE(std::filesystem::exists(path));

  void** root = create.AddElementNode(nullptr, U(L"root"));
  // A null path, a path through a missing folder, a folder and an empty path each return 0.
  EXPECT_EQ(create.SaveXml(nullptr), 0);
  EXPECT_EQ(create.SaveXml(U((dir / L"missing" / L"out.xml").wstring())), 0);
  EXPECT_EQ(create.SaveXml(U(dir.path().wstring())), 0);  // a folder
  EXPECT_EQ(create.SaveXml(U(L"")), 0);

  // The document survives failed saves.
  EXPECT_EQ(create.SaveXml(U(path.wstring())), 1);
  // The root handle taken before the failed saves still works as a parent.
  EXPECT_NE(create.AddElementNode(root, U(L"more")), nullptr);
}

// A device that opens for writing and refuses every byte: the save fails when
// the stream is flushed at close (small document) or while printing (large).
TEST(XmlCreate, ReportsWriteErrors) {
  // The device is first opened with _wfopen; if that fails the test is skipped, not failed.
  const wchar_t* full = L"Z:\\dev\\full";
  FILE* probe = _wfopen(full, L"w");
  if (probe == nullptr) GTEST_SKIP() << "needs a device that refuses writes";
  fclose(probe);
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(L"root"));
  EXPECT_EQ(create.SaveXml(U(full)), 0);
  // Each of the 2000 new items also gets text, so this save writes far more than the first.
  for (int i = 0; i < 2000; ++i) create.AddElementValue(create.AddElementNode(root, U(L"i")), U(L"x"));
  EXPECT_EQ(create.SaveXml(U(full)), 0);
}

TEST(XmlCreate, SavingTruncatesAndTheDocumentGrowsOn) {
  TempDir dir;
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(L"root"));
  for (int i = 0; i < 50; ++i) create.AddElementNode(root, U(L"item"));
  Saved(create, dir);
  // The first save wrote 50 items; this one must leave no tail of it, so the file is truncated on
  // opening.
  root = create.AddElementNode(nullptr, U(L"small"));
  EXPECT_EQ(Saved(create, dir), kDeclaration + "<small />\r\n");
  // The handle of the new root still works after saving, and the next save shows the added child.
  create.AddElementNode(root, U(L"later"));
  EXPECT_EQ(Saved(create, dir), kDeclaration + "<small>\r\n    <later />\r\n</small>\r\n");
}

TEST(XmlCreate, RefusesNullHandlesAndAttributesOnNonElements) {
  TempDir dir;
  XMLCreate create;
  // Null handles are refused with 0 by every adding method.
  EXPECT_EQ(create.AddElementValue(nullptr, U(L"x")), 0);
  EXPECT_EQ(create.AddAttributeValue(nullptr, U(L"a"), U(L"1")), 0);
  EXPECT_EQ(create.AddCommentNode(nullptr, nullptr, U(L"c")), 0);

  // A text node from a parsed document: attributes are refused, text and
  // elements may be appended to any node.
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, "<a>t</a>"), 1);
  // A text node is found by its text, here "t".
  void** text = parse.GetNode(parse.GetNode(nullptr, U(L"a"), 0), U(L"t"), 0);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(create.AddAttributeValue(text, U(L"a"), U(L"1")), 0);
  // The refused attribute leaves the parsed text node without any.
  EXPECT_EQ(parse.GetAttributeCount(text), 0);

  void** handle = create.AddElementNode(nullptr, U(L"root"));
  // ReleaseNode nulls the caller's handle, but the node stays in the document, as the save below
  // shows; a null argument is ignored.
  create.ReleaseNode(&handle);
  EXPECT_EQ(handle, nullptr);
  create.ReleaseNode(nullptr);
  EXPECT_EQ(Saved(create, dir), kDeclaration + "<root />\r\n");  // nothing was freed
}

TEST(XmlCreate, RefusesTextThatWouldBeCut) {
  TempDir dir;
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(L"r"));
  ASSERT_NE(root, nullptr);
  // Names, texts and comments accept at most 4095 units and attribute values 1023; longer input is
  // refused whole, never cut.
  const std::wstring longest(4095, L't');
  const std::wstring tooLong(4096, L't');
  const std::wstring value1023(1023, L'v');
  const std::wstring value1024(1024, L'v');

  EXPECT_EQ(create.AddElementNode(root, U(tooLong)), nullptr);
  EXPECT_EQ(create.AddElementValue(root, U(tooLong)), 0);
  EXPECT_EQ(create.AddCommentNode(root, nullptr, U(tooLong)), 0);
  EXPECT_EQ(create.AddAttributeValue(root, U(tooLong), U(L"1")), 0);
  EXPECT_EQ(create.AddAttributeValue(root, U(L"big"), U(value1024)), 0);
  // A refused new root leaves the existing document, unlike an accepted null-parent add, which
  // replaces it.
  EXPECT_EQ(create.AddElementNode(nullptr, U(tooLong)), nullptr);  // the document stays
  EXPECT_EQ(Saved(create, dir), kDeclaration + "<r />\r\n");

  EXPECT_EQ(create.AddAttributeValue(root, U(L"big"), U(value1023)), 1);
  EXPECT_EQ(create.AddElementValue(root, U(longest)), 1);
  Saved(create, dir);
  XMLParse parse;
  // Reading the file back shows the longest accepted value and text arrived uncut.
  ASSERT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
  void** r = parse.GetNode(nullptr, U(L"r"), 0);
  Out value, text;
  EXPECT_EQ(parse.GetAttributeValue(r, U(L"big"), value.get()), 1);
  EXPECT_EQ(value.text(), value1023);
  EXPECT_EQ(parse.GetNodeValue(r, text.get()), 1);
  EXPECT_EQ(text.text(), longest);
}

TEST(XmlCreate, KeepsDocumentsWithinTheDepthXmlParseLoads) {
  TempDir dir;
  XMLCreate create;
  void** node = create.AddElementNode(nullptr, U(L"a"));
  // The root counts as level 1; the loop stops at the first null, so levels ends at the deepest
  // accepted chain.
  int levels = 1;
  for (int i = 0; i < 100000; ++i) {
    void** child = create.AddElementNode(node, U(L"a"));
    if (child == nullptr) break;
    node = child;
    ++levels;
  }
  EXPECT_EQ(levels, 256);
  // Text adds no element level, so the 256th element still takes it.
  EXPECT_EQ(create.AddElementValue(node, U(L"deep")), 1);  // leaves still fit
  Saved(create, dir);

  XMLParse parse;
  EXPECT_EQ(parse.Load(U((dir / L"out.xml").wstring())), 1);
  // The copy must be made through all 256 levels and save to the same bytes.
  XMLCreate copy(create);  // copies recurse too
  EXPECT_EQ(Saved(copy, dir, L"copy.xml"), Saved(create, dir));
}

TEST(XmlCreate, CopiesAreDeepAndIndependent) {
  TempDir dir;
  // Held on the heap so it can be destroyed while its copies are still used.
  auto original = std::make_unique<XMLCreate>();
  void** root = original->AddElementNode(nullptr, U(L"root"));
  original->AddElementNode(root, U(L"first"));

  XMLCreate copy(*original);
  XMLCreate assigned;
  assigned.AddElementNode(nullptr, U(L"replaced"));
  // Assignment replaces the "replaced" root with a copy of the original's document.
  assigned = *original;
  const std::string before = kDeclaration + "<root>\r\n    <first />\r\n</root>\r\n";

  // Changes to the original after copying do not reach copy or assigned, which still save the
  // earlier text.
  original->AddElementNode(root, U(L"second"));  // the original's handles stay its own
  EXPECT_EQ(Saved(*original, dir, L"original.xml"),
            kDeclaration + "<root>\r\n    <first />\r\n    <second />\r\n</root>\r\n");
  original.reset();
  EXPECT_EQ(Saved(copy, dir, L"copy.xml"), before);
  EXPECT_EQ(Saved(assigned, dir, L"assigned.xml"), before);

  // Self-assignment keeps the document.
  assigned = assigned;
  EXPECT_EQ(Saved(assigned, dir, L"assigned.xml"), before);
  XMLCreate empty;
  assigned = empty;
  // Assigning an empty XMLCreate drops the document, so saving reports 0 as when nothing was
  // built.
  EXPECT_EQ(assigned.SaveXml(U((dir / L"none.xml").wstring())), 0);
  XMLCreate copyOfEmpty(empty);
  EXPECT_EQ(copyOfEmpty.SaveXml(U((dir / L"none.xml").wstring())), 0);
}

}  // namespace
