/* QK_Log: reading and writing XML documents without linking an XML parser.
 *
 * XMLParse loads a file and answers questions about it; XMLCreate builds a
 * document element by element and saves it. Strings at this interface are
 * NUL-terminated UTF-16; inside, a document holds 8-bit text in the system
 * ANSI code page (XMLCreate declares it "utf-8", which is what it is when the
 * ANSI code page is UTF-8 or the text is ASCII; XMLParse reads such files back
 * with the same code page, so a round trip keeps the text).
 *
 * Node handles (void**) are opaque: the address of a node inside the object's
 * document. The document owns its nodes; a handle stays valid until that
 * document is reset, replaced or destroyed. ReleaseNode only clears the
 * caller's variable. A copy of an object holds a copy of the document, and the
 * handles it hands out point into that copy.
 *
 * Output strings: every `out` parameter is declared const but is written, with
 * its terminator; pass a buffer of 4096 units. Results longer than 4095 units
 * are cut there (at a whole character). A null `out` gives 0.
 *
 * Limits: documents nested deeper than 256 elements are refused by Load and
 * cannot be built by AddElementNode. Names and texts passed in must fit 4095
 * units and 8191 bytes in the ANSI code page (attribute names looked up by
 * name: 127 bytes; attribute values written: 1023 bytes); longer ones are
 * refused with 0 (null for handles), never cut.
 *
 * Thread safety: an object is used by one thread at a time. The pointer that
 * GetNodeValue(node) returns is one buffer for the whole process: copy the
 * text before any other call of it, from any thread. */
#ifndef QK_XML_H
#define QK_XML_H

#include "qk_export.h"

#if QK_CXX_API

class TiXmlDocument;

class QK_API XMLParse {
 public:
  XMLParse();
  XMLParse(const XMLParse& other);
  XMLParse& operator=(const XMLParse& other);
  virtual ~XMLParse();

  /* Loads the file; 1 when it was read and parsed without error, else 0 (the
   * failed document stays, and queries on it mostly give null or 0). A null
   * path drops the document. Files that are not UTF-8 are read byte by byte in
   * the ANSI code page, whatever their declaration says. */
  int Load(const unsigned short* path);
  /* Parses nothing and returns 0; a null text drops the document. */
  int LoadXML(const unsigned short* text);
  /* Drops the document; returns 1. */
  int Reset();

  /* parent null: the root element if its name is `name` (index ignored).
   * Otherwise the child numbered `index` (from 0, comments skipped) among
   * those whose value equals `name` ("*": any child). Null when none. */
  void** GetNode(void** parent, const unsigned short* name, int index) const;
  /* Children of parent whose value equals name (null or "*": all, comments
   * included). */
  int GetNamedNodeCount(void** parent, const unsigned short* name) const;
  /* The node's own value: an element's tag name, a text node's text. */
  int GetNodeName(void** node, const unsigned short* out) const;
  /* The value of the node's first child (an element's text); 0 without one. */
  int GetNodeValue(void** node, const unsigned short* out) const;
  /* The node's own value, in the process-wide buffer; null for a null node. */
  const unsigned short* GetNodeValue(void** node) const;
  /* The text of the first child of parent named name; 0 if there is none. */
  int GetElementValue(void** parent, const unsigned short* name,
                      const unsigned short* out) const;
  /* Attributes of an element; 0 for anything else. */
  int GetAttributeCount(void** node) const;
  /* The value of the attribute at position index; `extra` is not read. 0 and
   * out untouched when there is none. */
  int GetAttributeValue(void** node, int index, const unsigned short* extra,
                        const unsigned short* out) const;
  /* The value of the attribute called name; when there is none, out receives
   * the empty string and the result is 0. */
  int GetAttributeValue(void** node, const unsigned short* name,
                        const unsigned short* out) const;
  /* Sets *handle to null; frees nothing. */
  void ReleaseNode(void*** handle);

 private:
  TiXmlDocument* document_;
};

class QK_API XMLCreate {
 public:
  XMLCreate();
  XMLCreate(const XMLCreate& other);
  XMLCreate& operator=(const XMLCreate& other);
  virtual ~XMLCreate();

  /* parent null: starts a new document (declaration version "1.0", encoding
   * "utf-8") with a root element called name; handles into the old one become
   * invalid. Otherwise appends an element to parent. Returns the element. */
  void** AddElementNode(void** parent, const unsigned short* name);
  /* Appends a text node to node; 1, or 0 for a null node. */
  int AddElementValue(void** node, const unsigned short* text);
  /* Sets an attribute of the element node (an existing one keeps its place);
   * 1, or 0 when node is null or not an element. */
  int AddAttributeValue(void** node, const unsigned short* name, const unsigned short* value);
  /* Appends a comment to node; `extra` is not read. 1, or 0 for a null node. */
  int AddCommentNode(void** node, const unsigned short* extra, const unsigned short* text);
  /* Writes the document to path, text mode (CR LF line ends), four blanks of
   * indent per level. 1 only when the whole document reached the file; 0 when
   * there is no document or the file cannot be opened or written. */
  int SaveXml(const unsigned short* path);
  /* Sets *handle to null; frees nothing. */
  void ReleaseNode(void*** handle);

 private:
  TiXmlDocument* document_;
};

#endif /* QK_CXX_API */

#endif /* QK_XML_H */
