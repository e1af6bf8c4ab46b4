// Node handles and documents, as XMLParse and XMLCreate share them.
//
// A handle is the address of a TinyXML node inside a wrapper's document,
// typed void** at the interface. The document owns the node; handles are
// never allocated or freed.
#pragma once

#include <tinyxml.h>

inline TiXmlNode* NodeOf(void** handle) { return reinterpret_cast<TiXmlNode*>(handle); }
inline void** HandleOf(TiXmlNode* node) { return reinterpret_cast<void**>(node); }

// The element behind a handle; null for a null handle and for any other kind
// of node, which must never be read as an element.
inline TiXmlElement* ElementOf(void** handle) {
  return handle ? NodeOf(handle)->ToElement() : nullptr;
}

// ReleaseNode of both classes: clears the caller's variable, frees nothing.
inline void ClearHandle(void*** handle) {
  if (handle && *handle) *handle = nullptr;
}

// A deep copy (handles into it point into the copy), or null for null.
inline TiXmlDocument* CopyDocument(const TiXmlDocument* document) {
  return document ? new TiXmlDocument(*document) : nullptr;
}

// Copy assignment of both classes. The copy is made before the old document
// goes, so a failed copy leaves the object as it was; objects never share a
// document, so the same pointer means self-assignment.
inline void AssignCopy(TiXmlDocument*& document, const TiXmlDocument* source) {
  if (document == source) return;
  TiXmlDocument* copy = CopyDocument(source);
  delete document;
  document = copy;
}

// Levels from the top of the document down to node, node included.
inline int NodeDepth(const TiXmlNode* node) {
  int depth = 0;
  for (; node && !node->ToDocument(); node = node->Parent()) ++depth;
  return depth;
}
