// XMLCreate: a new document built element by element and saved to a file.
#include <tinyxml.h>

#include <memory>
#include <new>

#include "base/wide_string.h"
#include "qk_xml.h"
#include "xml/xml_file.h"
#include "xml/xml_node.h"
#include "xml/xml_screen.h"
#include "xml/xml_text.h"

namespace {

constexpr size_t kAttributeValueBytes = 1024;  // staging room of an attribute value

// Appends a node the caller allocated with new (std::nothrow); null stays null.
template <class Node>
Node* Append(TiXmlNode* parent, Node* child) {
  // LinkEndChild makes parent the owner of child. A null child, from a failed allocation, is
  // passed back so that the caller sees the failure.
  if (child) parent->LinkEndChild(child);
  return child;
}

}  // namespace

// document_ stays null until AddElementNode is given a null parent; until then SaveXml returns 0.
XMLCreate::XMLCreate() : document_(nullptr) {}

XMLCreate::XMLCreate(const XMLCreate& other) : document_(CopyDocument(other.document_)) {}

XMLCreate& XMLCreate::operator=(const XMLCreate& other) {
  AssignCopy(document_, other.document_);
  return *this;
}

XMLCreate::~XMLCreate() { delete document_; }

void** XMLCreate::AddElementNode(void** parent, const unsigned short* name) {
  DocumentText tag;
  if (!ToDocumentText(name, kConvertBytes, &tag)) return nullptr;

  // A null parent starts a new document. The declaration and root are built in a local document,
  // and document_ is deleted and replaced only when both succeed, so a failure leaves the current
  // document as it was.
  if (parent == nullptr) {
    std::unique_ptr<TiXmlDocument> document(new (std::nothrow) TiXmlDocument());
    if (!document || !Append(document.get(), new (std::nothrow) TiXmlDeclaration("1.0", "utf-8", "")))
      return nullptr;
    TiXmlElement* root = Append(document.get(), new (std::nothrow) TiXmlElement(tag.c_str()));
    if (root == nullptr) return nullptr;
    delete document_;
    document_ = document.release();
    return HandleOf(root);
  }
  // TinyXML prints, copies and destroys documents recursively: keep every
  // document within the depth that XMLParse loads.
  if (NodeDepth(NodeOf(parent)) >= kMaxXmlDepth) return nullptr;
  return HandleOf(Append(NodeOf(parent), new (std::nothrow) TiXmlElement(tag.c_str())));
}

int XMLCreate::AddElementValue(void** node, const unsigned short* text) {
  DocumentText value;
  if (node == nullptr || !ToDocumentText(text, kConvertBytes, &value)) return 0;
  // This is plain new, so an allocation failure throws std::bad_alloc instead of returning 0.
  NodeOf(node)->LinkEndChild(new TiXmlText(value.c_str()));
  return 1;
}

int XMLCreate::AddAttributeValue(void** node, const unsigned short* name,
                                 const unsigned short* value) {
  TiXmlElement* element = ElementOf(node);
  DocumentText attributeName, attributeValue;
  // The value is converted with kAttributeValueBytes and the name with kConvertBytes. Any failed
  // step returns 0 before the element is touched.
  if (element == nullptr || !ToDocumentText(name, kConvertBytes, &attributeName) ||
      !ToDocumentText(value, kAttributeValueBytes, &attributeValue))
    return 0;
  element->SetAttribute(attributeName.c_str(), attributeValue.c_str());
  return 1;
}

// The middle argument is ignored.
int XMLCreate::AddCommentNode(void** node, const unsigned short* /*extra*/,
                              const unsigned short* text) {
  DocumentText comment;
  if (node == nullptr || !ToDocumentText(text, kConvertBytes, &comment)) return 0;
  NodeOf(node)->LinkEndChild(new TiXmlComment(comment.c_str()));
  return 1;
}

int XMLCreate::SaveXml(const unsigned short* path) {
  if (document_ == nullptr) return 0;
  XmlFile file(AsWide(path), L"w");
  if (file.get() == nullptr) return 0;
  bool printed = document_->SaveFile(file.get());
  // Close is evaluated first, so the file is closed even when printing failed; the result is 1
  // only when both succeeded.
  return file.Close() && printed ? 1 : 0;
}

// Clears the handle through ClearHandle, just as QKXmlReleaseNode does.
void XMLCreate::ReleaseNode(void*** handle) { ClearHandle(handle); }
