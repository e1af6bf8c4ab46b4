// XMLParse: one parsed document, read through node handles.
#include <windows.h>

#include <tinyxml.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "base/wide_string.h"
#include "fileio/file_system.h"
#include "qk_xml.h"
#include "xml/xml_load.h"
#include "xml/xml_node.h"
#include "xml/xml_text.h"

namespace {

constexpr int kPathBytes = 2048;           // UTF-8 form of a path, terminator included
constexpr size_t kAttributeNameBytes = 128;  // names looked up by GetAttributeValue

// The result of GetNodeValue(node), shared by the whole process.
wchar_t g_nodeValue[kConvertUnits];

// A child matches a name when its value (an element's tag, a text node's
// text) equals it byte for byte; "*" matches every child.
bool Matches(const TiXmlNode* node, const char* target) {
  return strcmp(target, "*") == 0 || strcmp(node->Value(), target) == 0;
}

// The path as the document's name (UTF-8) and back as the UTF-16 path that
// is opened. False when the UTF-8 form does not fit kPathBytes.
bool ConvertPath(const unsigned short* path, char (&utf8)[kPathBytes],
                 wchar_t (&wide)[kPathBytes]) {
  if (WideCharToMultiByte(CP_UTF8, 0, AsWide(path), -1, utf8, kPathBytes, nullptr, nullptr) <= 0)
    return false;
  return MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, kPathBytes) > 0;
}

}  // namespace

XMLParse::XMLParse() : document_(nullptr) {}

XMLParse::XMLParse(const XMLParse& other) : document_(CopyDocument(other.document_)) {}

XMLParse& XMLParse::operator=(const XMLParse& other) {
  AssignCopy(document_, other.document_);
  return *this;
}

XMLParse::~XMLParse() { delete document_; }

int XMLParse::Load(const unsigned short* path) {
  delete document_;
  document_ = nullptr;
  if (path == nullptr) return 0;

  char utf8Path[kPathBytes];
  wchar_t widePath[kPathBytes];
  if (!ConvertPath(path, utf8Path, widePath)) {
    // Refused like a file that cannot be opened.
    document_ = new TiXmlDocument();
    return 0;
  }
  document_ = new TiXmlDocument(utf8Path);

  // One read of the whole file, its size asked once; a file that changes
  // length meanwhile is refused like one that cannot be read.
  std::string bytes;
  {
    std::unique_ptr<File> file =
        DefaultFileSystem().Open(reinterpret_cast<const char16_t*>(widePath), "rb");
    if (!file) return 0;
    const int64_t size = file->Size();
    if (size < 0 || static_cast<uint64_t>(size) > bytes.max_size()) return 0;
    try {
      bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      return 0;
    }
    if (file->Read(bytes.data(), bytes.size()) != bytes.size()) return 0;
  }
  return ParseXmlFileBytes(&bytes, document_, AnsiTextToUtf8) ? 1 : 0;
}

int XMLParse::LoadXML(const unsigned short* text) {
  if (text == nullptr) Reset();
  return 0;
}

int XMLParse::Reset() {
  delete document_;
  document_ = nullptr;
  return 1;
}

void** XMLParse::GetNode(void** parent, const unsigned short* name, int index) const {
  if (document_ == nullptr) return nullptr;
  DocumentText target;
  if (!ToDocumentText(name, kConvertBytes, &target)) return nullptr;

  if (parent == nullptr) {
    TiXmlElement* root = document_->RootElement();
    if (root && strcmp(root->Value(), target.c_str()) == 0) return HandleOf(root);
    return nullptr;
  }
  if (index < 0) return nullptr;
  for (TiXmlNode* child = NodeOf(parent)->FirstChild(); child; child = child->NextSibling()) {
    if (child->ToComment() || !Matches(child, target.c_str())) continue;
    if (index-- == 0) return HandleOf(child);
  }
  return nullptr;
}

int XMLParse::GetNamedNodeCount(void** parent, const unsigned short* name) const {
  if (document_ == nullptr || parent == nullptr) return 0;
  DocumentText target;
  if (name == nullptr) {
    strcpy(target.bytes, "*");
  } else if (!ToDocumentText(name, kConvertBytes, &target)) {
    return 0;
  }
  int count = 0;
  for (const TiXmlNode* child = NodeOf(parent)->FirstChild(); child; child = child->NextSibling())
    if (Matches(child, target.c_str())) ++count;
  return count;
}

int XMLParse::GetNodeName(void** node, const unsigned short* out) const {
  if (node == nullptr) return 0;
  return ToInterfaceText(NodeOf(node)->Value(), out) ? 1 : 0;
}

int XMLParse::GetNodeValue(void** node, const unsigned short* out) const {
  if (node == nullptr) return 0;
  const TiXmlNode* child = NodeOf(node)->FirstChild();
  if (child == nullptr) return 0;
  return ToInterfaceText(child->Value(), out) ? 1 : 0;
}

const unsigned short* XMLParse::GetNodeValue(void** node) const {
  if (node == nullptr) return nullptr;
  ToInterfaceText(NodeOf(node)->Value(), AsUtf16(g_nodeValue));
  return AsUtf16(g_nodeValue);
}

int XMLParse::GetElementValue(void** parent, const unsigned short* name,
                              const unsigned short* out) const {
  if (document_ == nullptr || name == nullptr || parent == nullptr) return 0;
  void** element = GetNode(parent, name, 0);
  if (element == nullptr) return 0;
  const TiXmlNode* child = NodeOf(element)->FirstChild();
  if (child == nullptr) return 0;
  return ToInterfaceText(child->Value(), out) ? 1 : 0;
}

int XMLParse::GetAttributeCount(void** node) const {
  const TiXmlElement* element = ElementOf(node);
  if (element == nullptr) return 0;
  int count = 0;
  for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) ++count;
  return count;
}

int XMLParse::GetAttributeValue(void** node, int index, const unsigned short* /*extra*/,
                                const unsigned short* out) const {
  const TiXmlElement* element = ElementOf(node);
  if (element == nullptr || index < 0) return 0;
  const TiXmlAttribute* attribute = element->FirstAttribute();
  for (; attribute && index > 0; --index) attribute = attribute->Next();
  if (attribute == nullptr) return 0;
  return ToInterfaceText(attribute->Value(), out) ? 1 : 0;
}

int XMLParse::GetAttributeValue(void** node, const unsigned short* name,
                                const unsigned short* out) const {
  if (node == nullptr || name == nullptr || out == nullptr) return 0;
  // A name that does not fit the lookup buffer is no attribute's name here,
  // and neither has a node that is not an element any attribute.
  DocumentText target;
  const TiXmlElement* element = ElementOf(node);
  const char* value = nullptr;
  if (element && ToDocumentText(name, kAttributeNameBytes, &target))
    value = element->Attribute(target.c_str());
  ToInterfaceText(value ? value : "", out);
  return value ? 1 : 0;
}

void XMLParse::ReleaseNode(void*** handle) { ClearHandle(handle); }
