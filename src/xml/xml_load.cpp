#include "xml/xml_load.h"

#include "xml/xml_screen.h"

namespace {

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Every name and value of the document (element names, attribute names and
// values, texts, comments, unknown nodes) through toUtf8, in document order,
// without recursion (the walk must not be what a deep document overflows).
void ConvertDocumentText(TiXmlDocument* document, TextToUtf8 toUtf8) {
  TiXmlNode* node = document->FirstChild();
  while (node != nullptr) {
    if (!IsAscii(node->ValueStr())) node->SetValue(toUtf8(node->ValueStr()));
    if (TiXmlElement* element = node->ToElement()) {
      for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
        if (!IsAscii(a->NameTStr())) a->SetName(toUtf8(a->NameTStr()));
        if (!IsAscii(a->ValueStr())) a->SetValue(toUtf8(a->ValueStr()));
      }
    }
    if (TiXmlNode* child = node->FirstChild()) {
      node = child;
      continue;
    }
    while (node != nullptr && node->NextSibling() == nullptr) {
      node = node->Parent();
      if (node == document) node = nullptr;
    }
    if (node != nullptr) node = node->NextSibling();
  }
}

}  // namespace

bool ParseXmlFileBytes(std::string* bytes, TiXmlDocument* document, TextToUtf8 toUtf8) {
  NormaliseLineEndsInPlace(bytes);
  const XmlScreen screen = ScreenXmlText(*bytes);
  if (!screen.accept) return false;
  document->Parse(bytes->c_str(), nullptr, screen.encoding);
  if (!screen.utf8) ConvertDocumentText(document, toUtf8);
  return !document->Error();
}
