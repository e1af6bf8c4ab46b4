// XMLParse over small fixture documents.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "qk_xml.h"
#include "support/repeat_text.h"
#include "support/temp_dir.h"
#include "xml/xml_test_support.h"

using qktest::TempDir;
using xmltest::LoadBytes;
using xmltest::Out;
using xmltest::U;
using xmltest::W;

using qktest::Repeat;

namespace {

// A node as "name" or "name#n" when it has an attribute n; "null" for none.
std::wstring Describe(XMLParse& parse, void** node) {
  if (node == nullptr) return L"null";
  Out name, n;
  parse.GetNodeName(node, name.get());
  if (parse.GetAttributeValue(node, U(L"n"), n.get())) return name.text() + L"#" + n.text();
  return name.text();
}

TEST(XmlParse, FindsAndCountsChildrenByName) {
  TempDir dir;
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, "<a><!--c--><b n=\"1\"/>t<b n=\"2\"/><c/></a>"), 1);
  void** a = parse.GetNode(nullptr, U(L"a"), 0);
  ASSERT_NE(a, nullptr);

  struct Case {
    const wchar_t* name;
    int index;
    const wchar_t* found;
  };
  const Case cases[] = {
      {L"b", 0, L"b#1"},  {L"b", 1, L"b#2"}, {L"b", 2, L"null"}, {L"b", -1, L"null"},
      {L"*", 0, L"b#1"},  // the comment is skipped
      {L"*", 1, L"t"},    {L"*", 3, L"c"},   {L"*", 4, L"null"},
      {L"t", 0, L"t"},    // a text node matches by its text
      {L"c", 0, L"c"},    // the element, not the comment "c"
      {L"c", 1, L"null"}, {L"B", 0, L"null"}, {L"", 0, L"null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::wstring(c.name) + L" " + std::to_wstring(c.index));
    EXPECT_EQ(Describe(parse, parse.GetNode(a, U(c.name), c.index)), c.found);
  }
  EXPECT_EQ(parse.GetNode(a, nullptr, 0), nullptr);  // no child has an empty value

  // The document level: only the root element, by its exact name.
  EXPECT_EQ(parse.GetNode(nullptr, U(L"a"), 5), a);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"*"), 0), nullptr);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"b"), 0), nullptr);

  // Counting does not skip comments.
  struct CountCase {
    const unsigned short* name;
    int count;
  };
  const CountCase counts[] = {{U(L"*"), 5}, {nullptr, 5}, {U(L"b"), 2},
                              {U(L"c"), 2},  // the element and the comment
                              {U(L"t"), 1}, {U(L"x"), 0}};
  for (const CountCase& c : counts)
    EXPECT_EQ(parse.GetNamedNodeCount(a, c.name), c.count) << W(c.name);
  EXPECT_EQ(parse.GetNamedNodeCount(nullptr, U(L"*")), 0);
}

TEST(XmlParse, ReadsNamesAndValues) {
  TempDir dir;
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, "<r><v n=\"7\">12</v><e/><w>one<x/>two</w></r>"), 1);
  void** r = parse.GetNode(nullptr, U(L"r"), 0);
  void** v = parse.GetNode(r, U(L"v"), 0);
  void** e = parse.GetNode(r, U(L"e"), 0);
  ASSERT_NE(v, nullptr);
  ASSERT_NE(e, nullptr);

  Out name, value, empty;
  EXPECT_EQ(parse.GetNodeName(v, name.get()), 1);
  EXPECT_EQ(name.text(), L"v");
  EXPECT_EQ(parse.GetNodeValue(v, value.get()), 1);
  EXPECT_EQ(value.text(), L"12");
  EXPECT_EQ(W(parse.GetNodeValue(v)), L"v");  // the node's own value
  EXPECT_EQ(parse.GetNodeValue(e, empty.get()), 0);
  EXPECT_TRUE(empty.untouched());

  struct Case {
    void** parent;
    const unsigned short* name;
    int result;
    const wchar_t* text;
  };
  const Case cases[] = {
      {r, U(L"v"), 1, L"12"},       {r, U(L"w"), 1, L"one"},  // first child only
      {r, U(L"e"), 0, nullptr},     {r, U(L"missing"), 0, nullptr},
      {r, nullptr, 0, nullptr},     {nullptr, U(L"v"), 0, nullptr},
  };
  for (const Case& c : cases) {
    Out out;
    EXPECT_EQ(parse.GetElementValue(c.parent, c.name, out.get()), c.result) << W(c.name);
    if (c.text) {
      EXPECT_EQ(out.text(), c.text);
    } else {
      EXPECT_TRUE(out.untouched());
    }
  }

  Out untouched;
  EXPECT_EQ(parse.GetNodeName(nullptr, untouched.get()), 0);
  EXPECT_EQ(parse.GetNodeValue(nullptr, untouched.get()), 0);
  EXPECT_EQ(parse.GetNodeValue(nullptr), nullptr);
  EXPECT_TRUE(untouched.untouched());

  // Every getter that writes to a caller's buffer answers 0 without one, where
  // with a buffer it would have answered 1.
  struct Getter {
    const char* name;
    std::function<int(const unsigned short* out)> call;
  };
  const Getter getters[] = {
      {"GetNodeName", [&](const unsigned short* out) { return parse.GetNodeName(v, out); }},
      {"GetNodeValue", [&](const unsigned short* out) { return parse.GetNodeValue(v, out); }},
      {"GetElementValue",
       [&](const unsigned short* out) { return parse.GetElementValue(r, U(L"v"), out); }},
      {"GetAttributeValue by index",
       [&](const unsigned short* out) { return parse.GetAttributeValue(v, 0, nullptr, out); }},
      {"GetAttributeValue by name",
       [&](const unsigned short* out) { return parse.GetAttributeValue(v, U(L"n"), out); }},
  };
  for (const Getter& g : getters) {
    SCOPED_TRACE(g.name);
    Out out;
    EXPECT_EQ(g.call(out.get()), 1);
    EXPECT_EQ(g.call(nullptr), 0);
  }
}

TEST(XmlParse, ReadsAttributesOfElementsOnly) {
  TempDir dir;
  XMLParse parse;
  const std::string longName(127, 'p');
  ASSERT_EQ(LoadBytes(parse, dir, "<e x=\"1\" y='two' " + longName + "=\"p\">text</e>"), 1);
  void** e = parse.GetNode(nullptr, U(L"e"), 0);
  void** text = parse.GetNode(e, U(L"*"), 0);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(text, nullptr);

  EXPECT_EQ(parse.GetAttributeCount(e), 3);
  struct IndexCase {
    int index;
    int result;
    const wchar_t* value;
  };
  const IndexCase byIndex[] = {{0, 1, L"1"}, {1, 1, L"two"}, {2, 1, L"p"}, {3, 0, nullptr},
                               {5, 0, nullptr}, {-1, 0, nullptr}};
  for (const IndexCase& c : byIndex) {
    Out out;
    EXPECT_EQ(parse.GetAttributeValue(e, c.index, U(L"ignored"), out.get()), c.result) << c.index;
    if (c.value) {
      EXPECT_EQ(out.text(), c.value);
    } else {
      EXPECT_TRUE(out.untouched());
    }
  }

  std::wstring wideLong(longName.begin(), longName.end());
  struct NameCase {
    std::wstring name;
    int result;
    const wchar_t* value;
  };
  const NameCase byName[] = {
      {L"x", 1, L"1"}, {L"y", 1, L"two"}, {L"z", 0, L""}, {L"X", 0, L""},
      {wideLong, 1, L"p"},
      // 128 bytes do not fit the lookup: refused, never cut to the 127 above.
      {wideLong + L"q", 0, L""},
  };
  for (const NameCase& c : byName) {
    Out out;
    EXPECT_EQ(parse.GetAttributeValue(e, U(c.name), out.get()), c.result) << c.name.size();
    EXPECT_EQ(out.text(), c.value);
  }
  Out nullName;
  EXPECT_EQ(parse.GetAttributeValue(e, nullptr, nullName.get()), 0);
  EXPECT_TRUE(nullName.untouched());

  // A text node is never read as an element.
  Out fromText;
  EXPECT_EQ(parse.GetAttributeCount(text), 0);
  EXPECT_EQ(parse.GetAttributeValue(text, 0, nullptr, fromText.get()), 0);
  EXPECT_TRUE(fromText.untouched());
  EXPECT_EQ(parse.GetAttributeValue(text, U(L"x"), fromText.get()), 0);
  EXPECT_EQ(parse.GetAttributeCount(nullptr), 0);
}

TEST(XmlParse, CutsLongResultsAtTheBufferAndRefusesLongNames) {
  TempDir dir;
  XMLParse parse;
  const std::string longText(5000, 'v');
  const std::string longTag(4095, 'n');
  ASSERT_EQ(LoadBytes(parse, dir,
                      "<r a=\"" + longText + "\"><t>" + longText + "</t><" + longTag + "/></r>"),
            1);
  void** r = parse.GetNode(nullptr, U(L"r"), 0);
  void** t = parse.GetNode(r, U(L"t"), 0);
  ASSERT_NE(t, nullptr);

  Out value, attribute, element;
  EXPECT_EQ(parse.GetNodeValue(t, value.get()), 1);
  EXPECT_EQ(value.text(), std::wstring(4095, L'v'));
  EXPECT_TRUE(value.guardIntact());
  EXPECT_EQ(parse.GetAttributeValue(r, 0, nullptr, attribute.get()), 1);
  EXPECT_EQ(attribute.text(), std::wstring(4095, L'v'));
  EXPECT_TRUE(attribute.guardIntact());
  EXPECT_EQ(parse.GetElementValue(r, U(L"t"), element.get()), 1);
  EXPECT_TRUE(element.guardIntact());
  EXPECT_EQ(W(parse.GetNodeValue(parse.GetNode(t, U(L"*"), 0))).size(), 4095u);

  // A name of 4095 units is found; one of 4096 is refused rather than cut to
  // the 4095 that would match.
  const std::wstring tag(4095, L'n');
  EXPECT_NE(parse.GetNode(r, U(tag), 0), nullptr);
  EXPECT_EQ(parse.GetNode(r, U(tag + L"n"), 0), nullptr);
  EXPECT_EQ(parse.GetNamedNodeCount(r, U(tag)), 1);
  EXPECT_EQ(parse.GetNamedNodeCount(r, U(tag + L"n")), 0);
}

TEST(XmlParse, DocumentLifecycle) {
  TempDir dir;
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, "<root/>"), 1);
  EXPECT_NE(parse.GetNode(nullptr, U(L"root"), 0), nullptr);

  // LoadXML parses nothing and keeps the document, unless given null.
  EXPECT_EQ(parse.LoadXML(U(L"<a/>")), 0);
  EXPECT_NE(parse.GetNode(nullptr, U(L"root"), 0), nullptr);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"a"), 0), nullptr);
  EXPECT_EQ(parse.LoadXML(nullptr), 0);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"root"), 0), nullptr);

  ASSERT_EQ(LoadBytes(parse, dir, "<root/>"), 1);
  EXPECT_EQ(parse.Reset(), 1);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"root"), 0), nullptr);
  EXPECT_EQ(parse.Reset(), 1);

  ASSERT_EQ(LoadBytes(parse, dir, "<root/>"), 1);
  EXPECT_EQ(parse.Load(nullptr), 0);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"root"), 0), nullptr);

  // Each load replaces the document; a failed one leaves nothing to find.
  ASSERT_EQ(LoadBytes(parse, dir, "<root/>"), 1);
  EXPECT_EQ(parse.Load(U((dir / L"missing.xml").wstring())), 0);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"root"), 0), nullptr);

  // No document: no node, whatever the parent.
  parse.Reset();
  XMLParse other;
  ASSERT_EQ(LoadBytes(other, dir, "<root><c/></root>"), 1);
  void** root = other.GetNode(nullptr, U(L"root"), 0);
  EXPECT_EQ(parse.GetNode(root, U(L"c"), 0), nullptr);
  EXPECT_EQ(parse.GetNamedNodeCount(root, U(L"c")), 0);
  EXPECT_NE(other.GetNode(root, U(L"c"), 0), nullptr);

  void** handle = root;
  parse.ReleaseNode(&handle);
  EXPECT_EQ(handle, nullptr);
  parse.ReleaseNode(&handle);
  parse.ReleaseNode(nullptr);
  EXPECT_NE(other.GetNode(root, U(L"c"), 0), nullptr);  // nothing was freed
}

// Inputs that nest too deep for TinyXML's recursion, and inputs that crashed
// or hung TinyXML 2.6 before Debian's patches or read past the end of its
// buffer: every load returns, with TinyXML's verdict (a declaration alone is
// a document to it) or our refusal, and the document can be queried after:
// what TinyXML built of the root "a" before it stopped, never the document
// loaded before.
TEST(XmlParse, LoadsOrRefusesHostileInput) {
  struct Root {
    bool found;
    int children;            // counted with GetNamedNodeCount(a, null)
    const char* firstChild;  // its value in the document's bytes; null: no child
  };
  const Root none = {false, 0, nullptr}, childless = {true, 0, nullptr};
  struct Case {
    std::string bytes;
    int result;
    Root root;
    const char* why;
  };
  const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const Case cases[] = {
      {Repeat("<a>", 100000) + Repeat("</a>", 100000), 0, none, "a hundred thousand levels"},
      {Repeat("<a>", 257) + Repeat("</a>", 257), 0, none, "one level too deep"},
      {Repeat("<a>", 256) + Repeat("</a>", 256), 1, {true, 1, "a"}, "as deep as allowed"},
      {Repeat("<a>&#x</a>x;", 1000), 0, none, "end tags hidden in character references"},
      {"", 0, none, "empty file"},
      {"\xEF\xBB\xBF", 0, none, "only a byte-order mark"},
      {utf8 + "<a>\xEF", 0, {true, 1, "\xEF"}, "lone UTF-8 lead byte at the end (CVE-2021-42260)"},
      {"\xEF\xBB\xBF<a>\xEF\xBB", 0, none, "truncated sequence after a byte-order mark"},
      {utf8 + "<a b='\xF0'/>", 1, childless, "lead byte inside a quoted value"},
      {"<?xml ", 1, none, "declaration cut after a blank (CVE-2023-34194)"},
      {"<?xml version=\"1.0\"   ", 1, none, "declaration cut after its attribute"},
      {"<a><!--", 0, {true, 1, ""}, "unterminated comment"},
      {"<a><![CDATA[x", 0, {true, 1, "x"}, "unterminated CDATA"},
      {"<a b=\"x", 0, childless, "unterminated attribute"},
      {"<a>&#x", 0, childless, "unterminated character reference"},
      // Read as UTF-8, TinyXML drops a reference too large for any character;
      // read byte by byte, it keeps its low byte.
      {"<a>&#99999999999999999999;</a>", 1, childless, "huge character reference"},
      {"<a>&#99999999999999999999;\xFC</a>", 1, {true, 1, "\xFF\xFC"},
       "huge character reference in ANSI text"},
      {"<a>&#x;</a>", 1, {true, 1, ""}, "empty character reference"},
      {std::string("<a/>\0<b>", 8), 1, childless, "NUL after the root"},
      {"<a></b>", 0, childless, "mismatched end tag"},
      // What is parsed is the screened text: line ends normalised as TinyXML's
      // own file loader does, which CDATA keeps verbatim.
      {"<a><![CDATA[x\r\ny\rz\r\r\n]]></a>", 1, {true, 1, "x\ny\nz\n\n"}, "CR LF and lone CR"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    XMLParse parse;
    ASSERT_EQ(LoadBytes(parse, dir, "<a>previous</a>"), 1);
    EXPECT_EQ(LoadBytes(parse, dir, c.bytes), c.result);
    void** a = parse.GetNode(nullptr, U(L"a"), 0);
    EXPECT_EQ(a != nullptr, c.root.found);
    EXPECT_EQ(parse.GetNamedNodeCount(a, nullptr), c.root.children);
    Out out;
    EXPECT_EQ(parse.GetNodeValue(a, out.get()), c.root.firstChild ? 1 : 0);
    if (c.root.firstChild) {
      EXPECT_EQ(xmltest::ToAnsi(out.text()), c.root.firstChild);
    } else {
      EXPECT_TRUE(out.untouched());
    }
  }
}

TEST(XmlParse, WalksDownTheDeepestAllowedDocument) {
  TempDir dir;
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, Repeat("<a>", 256) + "deep" + Repeat("</a>", 256)), 1);
  void** node = parse.GetNode(nullptr, U(L"a"), 0);
  int levels = 0;
  for (void** child = node; child; child = parse.GetNode(node, U(L"a"), 0)) {
    node = child;
    ++levels;
  }
  EXPECT_EQ(levels, 256);
  Out out;
  EXPECT_EQ(parse.GetNodeValue(node, out.get()), 1);
  EXPECT_EQ(out.text(), L"deep");
}

TEST(XmlParse, RefusesPathsTooLongForTheDocumentName) {
  TempDir dir;
  XMLParse parse;
  ASSERT_EQ(LoadBytes(parse, dir, "<root/>"), 1);
  // 1100 units of two UTF-8 bytes each: over 2048 bytes.
  std::wstring path = dir.path().wstring() + L"\\" + std::wstring(1100, L'\u00E9') + L".xml";
  EXPECT_EQ(parse.Load(U(path)), 0);
  EXPECT_EQ(parse.GetNode(nullptr, U(L"root"), 0), nullptr);
}

TEST(XmlParse, CopiesAreDeepAndIndependent) {
  TempDir dir;
  auto original = std::make_unique<XMLParse>();
  ASSERT_EQ(LoadBytes(*original, dir, "<r><v>12</v></r>"), 1);

  XMLParse copy(*original);
  XMLParse assigned;
  assigned = *original;
  void** fromOriginal = original->GetNode(nullptr, U(L"r"), 0);
  void** fromCopy = copy.GetNode(nullptr, U(L"r"), 0);
  ASSERT_NE(fromCopy, nullptr);
  EXPECT_NE(fromCopy, fromOriginal);  // the copy's handles point into the copy
  EXPECT_NE(assigned.GetNode(nullptr, U(L"r"), 0), fromOriginal);

  original.reset();  // the copies outlive the original
  for (XMLParse* p : {&copy, &assigned}) {
    Out out;
    EXPECT_EQ(p->GetElementValue(p->GetNode(nullptr, U(L"r"), 0), U(L"v"), out.get()), 1);
    EXPECT_EQ(out.text(), L"12");
  }

  assigned = assigned;  // self-assignment keeps the document
  EXPECT_NE(assigned.GetNode(nullptr, U(L"r"), 0), nullptr);
  XMLParse empty;
  assigned = empty;  // assigning no document drops it
  EXPECT_EQ(assigned.GetNode(nullptr, U(L"r"), 0), nullptr);
  XMLParse copyOfEmpty(empty);
  EXPECT_EQ(copyOfEmpty.GetNode(nullptr, U(L"r"), 0), nullptr);
}

}  // namespace
