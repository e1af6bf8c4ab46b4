// XMLCreate and XMLParse for check_xml_interop.py, which compares them with
// Python's own XML writer and reader. Every text crosses as raw UTF-16
// little-endian units in files, so that no converter but the library's
// stands between the two sides.
//
//   xml_interop_tool write TABLE OUT.xml          builds the table's document
//   xml_interop_tool read TABLE IN.xml RESULT     reads the table's texts back
//
// TABLE: lines (U+000A) of fields (U+0009). The first line holds the root
// element's name; each further line an element under it: name, attribute
// name, attribute value, text, comment. RESULT: the root's name as found,
// then per element line its name, the attribute's value looked up by name,
// the first attribute's value, its text, and how many of its children match
// the comment's text (1: the comment alone); "<none>" where nothing was
// found.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "qk_xml.h"

namespace {

using Text = std::u16string;
using Row = std::vector<Text>;

const unsigned short* U(const Text& text) {
  return reinterpret_cast<const unsigned short*>(text.c_str());
}

std::vector<Row> ReadTable(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<Row> rows(1);
  Text field;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const char16_t unit = static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                static_cast<unsigned char>(bytes[i + 1]) << 8);
    if (unit == u'\t' || unit == u'\n') {
      rows.back().push_back(field);
      field.clear();
      if (unit == u'\n') rows.emplace_back();
    } else {
      field += unit;
    }
  }
  if (!field.empty() || !rows.back().empty()) rows.back().push_back(field);
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

bool WriteResult(const char* path, const std::vector<Row>& rows) {
  std::string bytes;
  for (const Row& row : rows) {
    for (size_t f = 0; f < row.size(); ++f) {
      Text field = row[f] + (f + 1 < row.size() ? u"\t" : u"\n");
      for (char16_t unit : field) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
      }
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::wstring WidePath(const char* path) {  // the test's paths are ASCII
  return std::wstring(path, path + std::char_traits<char>::length(path));
}

int Write(const std::vector<Row>& table, const char* path) {
  XMLCreate create;
  void** root = create.AddElementNode(nullptr, U(table[0][0]));
  if (root == nullptr) return 1;
  for (size_t r = 1; r < table.size(); ++r) {
    const Row& row = table[r];
    if (row.size() != 5) return 2;
    void** element = create.AddElementNode(root, U(row[0]));
    if (element == nullptr || create.AddAttributeValue(element, U(row[1]), U(row[2])) != 1 ||
        create.AddElementValue(element, U(row[3])) != 1 ||
        create.AddCommentNode(element, nullptr, U(row[4])) != 1)
      return 1;
  }
  const std::wstring wide = WidePath(path);
  return create.SaveXml(reinterpret_cast<const unsigned short*>(wide.c_str())) == 1 ? 0 : 1;
}

Text Found(bool found, const char16_t* buffer) { return found ? Text(buffer) : u"<none>"; }

int Read(const std::vector<Row>& table, const char* path, const char* resultPath) {
  XMLParse parse;
  const std::wstring wide = WidePath(path);
  if (parse.Load(reinterpret_cast<const unsigned short*>(wide.c_str())) != 1) return 1;
  std::vector<char16_t> out(4096);
  const unsigned short* buffer = reinterpret_cast<const unsigned short*>(out.data());
  void** root = parse.GetNode(nullptr, U(table[0][0]), 0);
  std::vector<Row> result{{Found(root && parse.GetNodeName(root, buffer), out.data())}};
  std::map<Text, int> seen;  // elements of each name met so far
  for (size_t r = 1; r < table.size(); ++r) {
    const Row& row = table[r];
    void** element = parse.GetNode(root, U(row[0]), seen[row[0]]++);
    Row found;
    found.push_back(Found(element && parse.GetNodeName(element, buffer), out.data()));
    found.push_back(Found(element && parse.GetAttributeValue(element, U(row[1]), buffer), out.data()));
    found.push_back(
        Found(element && parse.GetAttributeValue(element, 0, nullptr, buffer), out.data()));
    found.push_back(Found(element && parse.GetNodeValue(element, buffer), out.data()));
    // The comment, found by its text: the one child that matches it.
    const int comments = element ? parse.GetNamedNodeCount(element, U(row[4])) : -1;
    found.push_back(comments < 0 ? u"<none>" : Text(1, static_cast<char16_t>(u'0' + comments % 10)));
    result.push_back(found);
  }
  return WriteResult(resultPath, result) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 2 ? argv[1] : "";
  const std::vector<Row> table = mode.empty() ? std::vector<Row>() : ReadTable(argv[2]);
  if (table.empty() || table[0].empty()) mode.clear();
  if (mode == "write" && argc == 4) return Write(table, argv[3]);
  if (mode == "read" && argc == 5) return Read(table, argv[3], argv[4]);
  std::fprintf(stderr, "usage: xml_interop_tool write TABLE OUT.xml | read TABLE IN.xml RESULT\n");
  return 2;
}
