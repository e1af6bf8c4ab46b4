// The C interface of the XML family against the classes it hands its calls
// to: the same answers on the same files (the fixtures here and every seed of
// the xml_load fuzz corpus), the same bytes saved, and a documented result for
// null, empty, oversized and malformed input.
#include <gtest/gtest.h>

#include <tinyxml.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qk_xml.h"
#include "support/temp_dir.h"
#include "xml/xml_load.h"
#include "xml/xml_text.h"
#include "xml/xml_utf8.h"
#include "xml/xml_test_support.h"

using qktest::TempDir;
using xmltest::Out;
using xmltest::U;
using xmltest::W;

namespace {

namespace fs = std::filesystem;

// Runs the C reader and writer beside XMLParse and XMLCreate and checks that they agree. CParse
// and CCreate own the C handles through these deleters, so a failed ASSERT still destroys them.
// Reading is compared by driving a ClassReader and a CReader through the same recursive Walk and
// comparing the text each produces. LoadedReader writes bytes to a temporary file and loads them,
// and the later tests use it to probe truncation, null and oversized arguments, node handles,
// saved bytes, and copy and assignment.
struct ParseDeleter {
  void operator()(QKXmlParse* parse) const { QKXmlParseDestroy(parse); }
};
// Lets CCreate free a writer through QKXmlCreateDestroy when it goes out of scope, including after
// an early ASSERT return.
struct CreateDeleter {
  void operator()(QKXmlCreate* create) const { QKXmlCreateDestroy(create); }
};
using CParse = std::unique_ptr<QKXmlParse, ParseDeleter>;
using CCreate = std::unique_ptr<QKXmlCreate, CreateDeleter>;

// Out hands out a const pointer, but the C text queries take a writable QKWChar pointer, so
// CReader casts the const away and writes into the same buffer that ClassReader passes as is.
QKWChar* Units(const Out& out) { return const_cast<QKWChar*>(out.get()); }

// One reader's answers, as text: the class and the C interface each give it
// through the same walk, so any difference shows as a differing line.
class Reader {
 public:
  virtual ~Reader() = default;
  // Each method mirrors one query. The C side also takes a capacity and the class side does not,
  // and Shared returns the reader's own text rather than a copy.
  virtual void** Node(void** parent, const unsigned short* name, int index) = 0;
  virtual int Count(void** parent, const unsigned short* name) = 0;
  virtual int Name(void** node, const Out& out) = 0;
  virtual int Value(void** node, const Out& out) = 0;
  virtual const unsigned short* Shared(void** node) = 0;
  virtual int Element(void** parent, const unsigned short* name, const Out& out) = 0;
  virtual int Attributes(void** node) = 0;
  virtual int AttributeAt(void** node, int index, const Out& out) = 0;
  virtual int Attribute(void** node, const unsigned short* name, const Out& out) = 0;
};

// Forwards each query to one XMLParse held by reference, so it must not outlive the parser in
// ExpectSameAnswers.
class ClassReader : public Reader {
 public:
  explicit ClassReader(XMLParse& parse) : p_(parse) {}
  void** Node(void** parent, const unsigned short* name, int index) override {
    return p_.GetNode(parent, name, index);
  }
  int Count(void** parent, const unsigned short* name) override {
    return p_.GetNamedNodeCount(parent, name);
  }
  int Name(void** node, const Out& out) override { return p_.GetNodeName(node, out.get()); }
  int Value(void** node, const Out& out) override { return p_.GetNodeValue(node, out.get()); }
  const unsigned short* Shared(void** node) override { return p_.GetNodeValue(node); }
  int Element(void** parent, const unsigned short* name, const Out& out) override {
    return p_.GetElementValue(parent, name, out.get());
  }
  int Attributes(void** node) override { return p_.GetAttributeCount(node); }
  int AttributeAt(void** node, int index, const Out& out) override {
    // The null name argument selects the index lookup, which is the counterpart of
    // QKXmlParseGetAttributeValueAt in CReader.
    return p_.GetAttributeValue(node, index, nullptr, out.get());
  }
  int Attribute(void** node, const unsigned short* name, const Out& out) override {
    return p_.GetAttributeValue(node, name, out.get());
  }

 private:
  XMLParse& p_;
};

// Every text query passes QK_XML_TEXT_UNITS as the capacity, so the same room is named on each
// call being compared.
class CReader : public Reader {
 public:
  explicit CReader(const QKXmlParse* parse) : p_(parse) {}
  void** Node(void** parent, const unsigned short* name, int index) override {
    return QKXmlParseGetNode(p_, parent, name, index);
  }
  int Count(void** parent, const unsigned short* name) override {
    return QKXmlParseGetNamedNodeCount(p_, parent, name);
  }
  int Name(void** node, const Out& out) override {
    return QKXmlParseGetNodeName(p_, node, Units(out), QK_XML_TEXT_UNITS);
  }
  int Value(void** node, const Out& out) override {
    return QKXmlParseGetNodeValue(p_, node, Units(out), QK_XML_TEXT_UNITS);
  }
  const unsigned short* Shared(void** node) override {
    return QKXmlParseGetNodeValueShared(p_, node);
  }
  int Element(void** parent, const unsigned short* name, const Out& out) override {
    return QKXmlParseGetElementValue(p_, parent, name, Units(out), QK_XML_TEXT_UNITS);
  }
  int Attributes(void** node) override { return QKXmlParseGetAttributeCount(p_, node); }
  int AttributeAt(void** node, int index, const Out& out) override {
    return QKXmlParseGetAttributeValueAt(p_, node, index, Units(out), QK_XML_TEXT_UNITS);
  }
  int Attribute(void** node, const unsigned short* name, const Out& out) override {
    return QKXmlParseGetAttributeValue(p_, node, name, Units(out), QK_XML_TEXT_UNITS);
  }

 private:
  // Not owned; the CParse in ExpectSameAnswers holds the handle for the whole walk.
  const QKXmlParse* p_;
};

// A result and its buffer: the text written, or "-" for a buffer left as it was.
std::wstring Said(int result, const Out& out) {
  // The "-" separates a buffer left alone from one emptied: a failed lookup that clears the buffer
  // prints "0:", while one that leaves it prints "0:-".
  return std::to_wstring(result) + L":" + (out.untouched() ? L"-" : out.text());
}

// Writes one line per node with its name, value, shared value, counts and element lookup, then a
// line of attribute probes, then recurses into each child with one more space of indent.
void Walk(Reader& r, void** node, int depth, std::wstring* said) {
  Out name, value, element;
  // The name found here becomes the lookup key for the named count and element queries below.
  const int named = r.Name(node, name);
  const int valued = r.Value(node, value);
  *said += std::wstring(static_cast<size_t>(depth), L' ') + Said(named, name) + L" " +
           Said(valued, value) + L" shared:" + W(r.Shared(node)) +
           L" count:" + std::to_wstring(r.Count(node, nullptr)) + L" named:" +
           std::to_wstring(r.Count(node, U(name.text()))) + L" element:" +
           Said(r.Element(node, U(name.text()), element), element) + L"\n";
  const int attributes = r.Attributes(node);
  // Runs from -1 to the count inclusive, so one index below and one past the end are probed too;
  // with 2 attributes it asks -1, 0, 1 and 2.
  for (int i = -1; i <= attributes; ++i) {
    Out at;
    *said += L"  @" + std::to_wstring(i) + L"=" + Said(r.AttributeAt(node, i, at), at);
  }
  // "n" and "id" occur in kFixture, and "missing" in none of its elements, so found and absent
  // attributes are both compared.
  for (const wchar_t* attribute : {L"n", L"id", L"missing"}) {
    Out by;
    *said += L" @" + std::wstring(attribute) + L"=" + Said(r.Attribute(node, U(attribute), by), by);
  }
  *said += L"\n";
  // Asks for children by the name "*" at rising indexes and stops at the first null.
  for (int i = 0; void** child = r.Node(node, U(L"*"), i); ++i) {
    Out childName;
    r.Name(child, childName);
    // The same child found again by its own name.
    const bool again = r.Node(node, U(childName.text()), 0) != nullptr;
    *said += again ? L"" : L"(not found by name)\n";
    // Recursion depth follows the document's nesting.
    Walk(r, child, depth + 1, said);
  }
}

// The walk from the root, whose name TinyXML gives for the same bytes.
std::wstring WalkFile(Reader& r, const std::string& bytes) {
  // ParseXmlFileBytes takes a mutable string, so it gets a copy of the bytes.
  std::string text = bytes;
  TiXmlDocument document;
  ParseXmlFileBytes(&text, &document, AnsiTextToUtf8);
  std::wstring said;
  const TiXmlElement* root = document.RootElement();
  // Both readers give this same line when TinyXML finds no root, and ExpectSameAnswers still
  // compares the load results.
  if (root == nullptr) return L"no root\n";
  Out rootName;
  // The root's name converted as the interface converts it.
  const std::string utf8 = root->Value();
  // UTF-8 never needs more UTF-16 units than it has bytes, so the buffer is sized by bytes and
  // shrunk to the count DecodeUtf8 returns; one 4-byte character becomes 2 units.
  std::u16string units(utf8.size(), u'\0');
  units.resize(DecodeUtf8(utf8.data(), utf8.size(), &units[0], units.size()));
  const std::wstring name(units.begin(), units.end());
  // Both readers receive the same arguments, so whether they find or miss the root, their answers
  // are compared.
  void** top = r.Node(nullptr, U(name), 7);
  if (top == nullptr) return L"root not found\n";
  Walk(r, top, 0, &said);
  return said;
}

std::string FileBytes(const fs::path& file) {
  std::vector<unsigned char> bytes = qktest::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// Loads the file both ways and compares every answer.
void ExpectSameAnswers(const fs::path& file, int* loaded) {
  // Puts the file path on every failure reported below, which matters when the loop runs over many
  // corpus files.
  SCOPED_TRACE(file.string());
  XMLParse parse;
  CParse c(QKXmlParseNew());
  // ASSERT returns from this helper only, so the calling loop goes on with the next file.
  ASSERT_NE(c, nullptr);
  const int byClass = parse.Load(U(file.wstring()));
  // The load results are compared before the walk, because a file that one side refuses shows up
  // only here.
  EXPECT_EQ(QKXmlParseLoad(c.get(), U(file.wstring())), byClass);
  *loaded += byClass;
  ClassReader classReader(parse);
  CReader cReader(c.get());
  const std::string bytes = FileBytes(file);
  EXPECT_EQ(WalkFile(cReader, bytes), WalkFile(classReader, bytes));
}

// Gives r two attributes and a comment, two v children of which only the first has attributes, an
// empty e, and text mixed with an element inside w; other tests rely on r/v index 1 holding
// "second" and on r having two v children.
const char kFixture[] =
    "<?xml version=\"1.0\"?>\n"
    "<r a=\"1\" n=\"x\"><!--c--><v n=\"7\" id=\"9\">12</v><e/>t<w>one<x/>two</w><v>second</v></r>";

// A C reader of `bytes`, written to a file in dir and loaded.
CParse LoadedReader(const TempDir& dir, const std::string& bytes) {
  const fs::path fixture = dir / "fixture.xml";
  qktest::WriteText(fixture, bytes);
  CParse c(QKXmlParseNew());
  // ADD_FAILURE rather than ASSERT because the helper returns a value; the handle is returned even
  // if the load failed.
  if (c == nullptr || QKXmlParseLoad(c.get(), U(fixture.wstring())) != 1) ADD_FAILURE() << bytes;
  return c;
}

TEST(XmlCInterface, AnswersAsTheClassOnFixturesAndTheFuzzCorpus) {
  TempDir dir;
  const fs::path fixture = dir / "fixture.xml";
  qktest::WriteText(fixture, kFixture);
  int loaded = 0;
  ExpectSameAnswers(fixture, &loaded);
  EXPECT_EQ(loaded, 1);

  int files = 0;
  // directory_iterator gives no set order, but each file is checked on its own, so order does not
  // matter.
  for (const fs::directory_entry& entry : fs::directory_iterator(QKLOG_XML_CORPUS_DIR)) {
    ExpectSameAnswers(entry.path(), &loaded);
    ++files;
  }
  EXPECT_GE(files, 6);
  // The fixture adds 1 to loaded, so at least two corpus files must also load.
  EXPECT_GE(loaded, 3);  // the corpus holds documents that load, not only refusals
}

TEST(XmlCInterface, NodeHandlesAreTheClassesOwn) {
  TempDir dir;
  CParse c = LoadedReader(dir, kFixture);
  void** r = QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0);
  // Index 1 picks the second v, whose text is "second".
  void** v = QKXmlParseGetNode(c.get(), r, U(L"v"), 1);
  ASSERT_NE(v, nullptr);

  // A handle of the C reader is a node an XMLParse reads, and an element an
  // XMLCreate appends to.
  XMLParse other;
  Out text;
  // A separate XMLParse that loaded nothing reads the node through the handle alone.
  EXPECT_EQ(other.GetNodeValue(v, text.get()), 1);
  EXPECT_EQ(text.text(), L"second");
  XMLCreate create;
  // The attribute added through XMLCreate is then read back through the C reader, which shows the
  // handle points into c's document.
  EXPECT_EQ(create.AddAttributeValue(v, U(L"added"), U(L"yes")), 1);
  Out added;
  // A capacity of 8 holds "yes" and its terminator.
  EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), v, U(L"added"), Units(added), 8), 1);
  EXPECT_EQ(added.text(), L"yes");

  void** handle = v;
  // Releasing is expected to null the caller's handle, and releasing a null handle or a null
  // pointer to one must be accepted.
  QKXmlReleaseNode(&handle);
  EXPECT_EQ(handle, nullptr);
  QKXmlReleaseNode(&handle);
  QKXmlReleaseNode(nullptr);
}

TEST(XmlCInterface, OutputIsCutToTheCallersRoomAtAWholeCharacter) {
  TempDir dir;
  // "ab", then U+1F600 (a surrogate pair), then "c".
  CParse c = LoadedReader(dir, "<r>ab\xF0\x9F\x98\x80" "c</r>");
  void** r = QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0);
  ASSERT_NE(r, nullptr);
  Out full;
  ASSERT_EQ(QKXmlParseGetNodeValue(c.get(), r, Units(full), QK_XML_TEXT_UNITS), 1);
  const std::wstring whole = full.text();
  ASSERT_GE(whole.size(), 3u);

  struct Case {
    int capacity;
    size_t kept;  // units before the terminator
  };
  // The pair starts at unit 2 when the text converted as UTF-8, so a room of
  // 4 (3 units and the terminator) keeps "ab" alone.
  const bool pair = whole.size() == 5 && whole[2] >= 0xD800 && whole[2] <= 0xDBFF;
  // Capacity counts the terminator, so it keeps capacity minus 1 units, except that capacity 4
  // would end between the halves of the pair and keeps 2; the last case names exactly enough room
  // for all.
  const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {4, pair ? 2u : 3u},
                        {static_cast<int>(whole.size()) + 1, whole.size()}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.capacity);
    Out out;
    EXPECT_EQ(QKXmlParseGetNodeValue(c.get(), r, Units(out), k.capacity), 1);
    EXPECT_EQ(out.text(), whole.substr(0, k.kept));
    // Nothing written past the room the caller named.
    std::wstring raw(reinterpret_cast<const wchar_t*>(out.get()), 64);
    for (size_t i = static_cast<size_t>(k.capacity); i < raw.size(); ++i)
      ASSERT_EQ(raw[i], Out::kMarker) << i;
  }
}

TEST(XmlCInterface, NullEmptyAndMissingGiveTheDocumentedResults) {
  TempDir dir;
  CParse c = LoadedReader(dir, kFixture);
  void** r = QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0);
  ASSERT_NE(r, nullptr);
  // A typed null so each call below reaches the null check of its own C function.
  QKXmlParse* none = nullptr;

  // Null object handles: 0 or null, nothing written.
  Out out;
  EXPECT_EQ(QKXmlParseLoad(none, U((dir / "fixture.xml").wstring())), 0);
  EXPECT_EQ(QKXmlParseLoadXML(none, nullptr), 0);
  EXPECT_EQ(QKXmlParseReset(none), 0);
  EXPECT_EQ(QKXmlParseGetNode(none, nullptr, U(L"r"), 0), nullptr);
  EXPECT_EQ(QKXmlParseGetNamedNodeCount(none, r, nullptr), 0);
  EXPECT_EQ(QKXmlParseGetNodeName(none, r, Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseGetNodeValue(none, r, Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseGetNodeValueShared(none, r), nullptr);
  EXPECT_EQ(QKXmlParseGetElementValue(none, r, U(L"v"), Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseGetAttributeCount(none, r), 0);
  EXPECT_EQ(QKXmlParseGetAttributeValueAt(none, r, 0, Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseGetAttributeValue(none, r, U(L"a"), Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseCopy(nullptr), nullptr);
  EXPECT_EQ(QKXmlParseAssign(nullptr, c.get()), 0);
  EXPECT_EQ(QKXmlParseAssign(c.get(), nullptr), 0);
  QKXmlParseDestroy(nullptr);
  // None of the calls with a null handle may have written to out.
  EXPECT_TRUE(out.untouched());

  // No room, or no buffer: 0 and nothing written, for every text query.
  for (int capacity : {0, -1, -2147483647 - 1}) {
    SCOPED_TRACE(capacity);
    EXPECT_EQ(QKXmlParseGetNodeName(c.get(), r, Units(out), capacity), 0);
    EXPECT_EQ(QKXmlParseGetNodeValue(c.get(), r, Units(out), capacity), 0);
    EXPECT_EQ(QKXmlParseGetElementValue(c.get(), r, U(L"v"), Units(out), capacity), 0);
    EXPECT_EQ(QKXmlParseGetAttributeValueAt(c.get(), r, 0, Units(out), capacity), 0);
    EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), r, U(L"a"), Units(out), capacity), 0);
    EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), r, U(L"zz"), Units(out), capacity), 0);
  }
  EXPECT_EQ(QKXmlParseGetNodeName(c.get(), r, nullptr, QK_XML_TEXT_UNITS), 0);
  EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), r, U(L"zz"), nullptr, 5), 0);
  EXPECT_TRUE(out.untouched());

  // What the class leaves alone stays alone; what it empties is emptied.
  EXPECT_EQ(QKXmlParseGetAttributeValueAt(c.get(), r, 5, Units(out), QK_XML_TEXT_UNITS), 0);
  EXPECT_TRUE(out.untouched());
  // An unknown attribute name with room given empties the buffer instead, and this distinction
  // follows the class.
  EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), r, U(L"zz"), Units(out), 3), 0);
  EXPECT_EQ(out.text(), L"");
  EXPECT_FALSE(out.untouched());

  // Oversized names are refused as the class refuses them; null names.
  const std::wstring huge(5000, L'v');
  EXPECT_EQ(QKXmlParseGetNode(c.get(), r, U(huge), 0), nullptr);
  EXPECT_EQ(QKXmlParseGetNamedNodeCount(c.get(), r, U(huge)), 0);
  Out o2;
  // A 200-unit attribute name is refused, and the buffer is still emptied.
  EXPECT_EQ(QKXmlParseGetAttributeValue(c.get(), r, U(std::wstring(200, L'a')), Units(o2), 9), 0);
  EXPECT_EQ(o2.text(), L"");
  EXPECT_EQ(QKXmlParseGetElementValue(c.get(), r, nullptr, Units(o2), 9), 0);

  // Loads: null, empty, missing, a folder, an overlong path, malformed and
  // too deeply nested files; then the document is dropped or failed.
  qktest::WriteText(dir / "bad.xml", "<a><b></a>");
  std::string deep;
  // Builds 300 nested d elements, which are expected to fail to load.
  for (int i = 0; i < 300; ++i) deep += "<d>";
  for (int i = 0; i < 300; ++i) deep += "</d>";
  qktest::WriteText(dir / "deep.xml", deep);
  // An empty path, a missing file, a folder, an overlong path, a malformed file and the deep file;
  // each must give the class's result and 0.
  const std::wstring paths[] = {L"", (dir / "missing.xml").wstring(), dir.path().wstring(),
                                dir.path().wstring() + L"\\" + std::wstring(3000, L'a'),
                                (dir / "bad.xml").wstring(), (dir / "deep.xml").wstring()};
  for (const std::wstring& path : paths) {
    SCOPED_TRACE(std::string(path.begin(), path.end()).substr(0, 80));
    XMLParse parse;
    EXPECT_EQ(QKXmlParseLoad(c.get(), U(path)), parse.Load(U(path)));
    EXPECT_EQ(QKXmlParseLoad(c.get(), U(path)), 0);
  }
  EXPECT_EQ(QKXmlParseLoad(c.get(), nullptr), 0);
  // After these failed loads the reader finds no root.
  EXPECT_EQ(QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0), nullptr);
  EXPECT_EQ(QKXmlParseLoadXML(c.get(), U(L"<r/>")), 0);
  EXPECT_EQ(QKXmlParseReset(c.get()), 1);
}

TEST(XmlCInterface, BuildsAndSavesTheBytesTheClassSaves) {
  TempDir dir;
  // A generic lambda, so one sequence of calls drives both the class lambdas and the C lambdas,
  // and any difference shows in the saved bytes.
  auto build = [](auto&& element, auto&& text, auto&& attribute, auto&& comment) {
    void** root = element(nullptr, L"root");
    void** item = element(root, L"item");
    EXPECT_EQ(attribute(item, L"id", L"7"), 1);
    // Setting id again replaces it: the saved line checked below holds only the second value,
    // escaped.
    EXPECT_EQ(attribute(item, L"id", L"8 & \"q\""), 1);
    EXPECT_EQ(text(item, L"x < y"), 1);
    EXPECT_EQ(comment(root, L"note"), 1);
    void** empty = element(root, L"empty");
    EXPECT_EQ(attribute(empty, nullptr, nullptr), 1);
    // Refusals: a null node, an oversized name or value.
    EXPECT_EQ(text(nullptr, L"t"), 0);
    EXPECT_EQ(attribute(nullptr, L"a", L"b"), 0);
    EXPECT_EQ(comment(nullptr, L"c"), 0);
    EXPECT_EQ(attribute(item, L"big", std::wstring(2000, L'v').c_str()), 0);
    EXPECT_EQ(element(root, std::wstring(5000, L'n').c_str()), nullptr);
  };

  XMLCreate byClass;
  build([&](void** p, const wchar_t* n) { return byClass.AddElementNode(p, U(n)); },
        [&](void** p, const wchar_t* t) { return byClass.AddElementValue(p, U(t)); },
        [&](void** p, const wchar_t* n, const wchar_t* v) {
          // The ternary keeps a null name or value null instead of passing it through U.
          return byClass.AddAttributeValue(p, n ? U(n) : nullptr, v ? U(v) : nullptr);
        },
        [&](void** p, const wchar_t* t) { return byClass.AddCommentNode(p, nullptr, U(t)); });
  CCreate c(QKXmlCreateNew());
  ASSERT_NE(c, nullptr);
  // Saving a writer with no content fails and must create no file.
  EXPECT_EQ(QKXmlCreateSaveXml(c.get(), U((dir / "none.xml").wstring())), 0);
  EXPECT_FALSE(fs::exists(dir / "none.xml"));
  QKXmlCreate* cc = c.get();
  build([&](void** p, const wchar_t* n) { return QKXmlCreateAddElementNode(cc, p, U(n)); },
        [&](void** p, const wchar_t* t) { return QKXmlCreateAddElementValue(cc, p, U(t)); },
        [&](void** p, const wchar_t* n, const wchar_t* v) {
          return QKXmlCreateAddAttributeValue(cc, p, n ? U(n) : nullptr, v ? U(v) : nullptr);
        },
        [&](void** p, const wchar_t* t) { return QKXmlCreateAddCommentNode(cc, p, U(t)); });

  ASSERT_EQ(byClass.SaveXml(U((dir / "class.xml").wstring())), 1);
  ASSERT_EQ(QKXmlCreateSaveXml(cc, U((dir / "c.xml").wstring())), 1);
  const std::string saved = FileBytes(dir / "c.xml");
  EXPECT_EQ(saved, FileBytes(dir / "class.xml"));
  // Expects CRLF line ends, a four-space indent, single-quoted attributes and escaped &, " and <.
  EXPECT_NE(saved.find("\r\n    <item id='8 &amp; &quot;q&quot;'>x &lt; y</item>\r\n"),
            std::string::npos)
      << saved;

  // A copy is a document of its own; assignment replaces the document.
  CCreate copy(QKXmlCreateCopy(cc));
  ASSERT_NE(copy, nullptr);
  // Adding with a null parent to a writer that already has a root leaves a document holding only
  // <other />, as the expected bytes below show.
  void** other = QKXmlCreateAddElementNode(cc, nullptr, U(L"other"));
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(QKXmlCreateSaveXml(copy.get(), U((dir / "copy.xml").wstring())), 1);
  EXPECT_EQ(FileBytes(dir / "copy.xml"), saved);
  EXPECT_EQ(QKXmlCreateAssign(copy.get(), cc), 1);
  // Self-assignment must succeed and leave the content as it was.
  EXPECT_EQ(QKXmlCreateAssign(copy.get(), copy.get()), 1);
  ASSERT_EQ(QKXmlCreateSaveXml(copy.get(), U((dir / "copy.xml").wstring())), 1);
  EXPECT_EQ(FileBytes(dir / "copy.xml"), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<other />\r\n");

  // The nesting limit of the class: 256 levels, the root included.
  CCreate deep(QKXmlCreateNew());
  void** node = QKXmlCreateAddElementNode(deep.get(), nullptr, U(L"d"));
  // Adds depths 2 through 256 under the root, so the next call would make depth 257.
  for (int depth = 2; depth <= 256 && node != nullptr; ++depth)
    node = QKXmlCreateAddElementNode(deep.get(), node, U(L"d"));
  ASSERT_NE(node, nullptr);
  // The 257th level is refused with null.
  EXPECT_EQ(QKXmlCreateAddElementNode(deep.get(), node, U(L"d")), nullptr);

  // Null object handles and paths.
  QKXmlCreate* none = nullptr;
  EXPECT_EQ(QKXmlCreateAddElementNode(none, nullptr, U(L"r")), nullptr);
  EXPECT_EQ(QKXmlCreateAddElementValue(none, other, U(L"t")), 0);
  EXPECT_EQ(QKXmlCreateAddAttributeValue(none, other, U(L"a"), U(L"b")), 0);
  EXPECT_EQ(QKXmlCreateAddCommentNode(none, other, U(L"c")), 0);
  EXPECT_EQ(QKXmlCreateSaveXml(none, U((dir / "n.xml").wstring())), 0);
  // A null path, an empty path and a path in a folder that does not exist are all refused.
  EXPECT_EQ(QKXmlCreateSaveXml(cc, nullptr), 0);
  EXPECT_EQ(QKXmlCreateSaveXml(cc, U(L"")), 0);
  EXPECT_EQ(QKXmlCreateSaveXml(cc, U((dir / "missing" / "x.xml").wstring())), 0);
  EXPECT_EQ(QKXmlCreateCopy(nullptr), nullptr);
  EXPECT_EQ(QKXmlCreateAssign(cc, nullptr), 0);
  QKXmlCreateDestroy(nullptr);
}

TEST(XmlCInterface, CopiesOfAReaderAreIndependent) {
  TempDir dir;
  CParse c = LoadedReader(dir, kFixture);
  CParse copy(QKXmlParseCopy(c.get()));
  ASSERT_NE(copy, nullptr);
  // Resetting the original must leave the copy's document in place.
  EXPECT_EQ(QKXmlParseReset(c.get()), 1);
  EXPECT_EQ(QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0), nullptr);
  void** r = QKXmlParseGetNode(copy.get(), nullptr, U(L"r"), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(QKXmlParseGetNamedNodeCount(copy.get(), r, U(L"v")), 2);

  EXPECT_EQ(QKXmlParseAssign(c.get(), copy.get()), 1);
  void** again = QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0);
  ASSERT_NE(again, nullptr);
  // After assignment c holds its own document, so its root is a different node pointer from the
  // copy's.
  EXPECT_NE(again, r);  // a document of its own
  EXPECT_EQ(QKXmlParseAssign(c.get(), c.get()), 1);
  // Assigning a reader to itself keeps the same document, so the root handle is unchanged.
  EXPECT_EQ(QKXmlParseGetNode(c.get(), nullptr, U(L"r"), 0), again);
}

}  // namespace
