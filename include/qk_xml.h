/* QK_Log: reading and writing XML documents without linking an XML parser.
 *
 * XMLParse loads a file and answers questions about it; XMLCreate builds a
 * document element by element and saves it. Strings at this interface are
 * NUL-terminated UTF-16; in files they are UTF-8.
 *
 * Encoding. XMLCreate writes element names, texts, attribute names and values
 * and comments as UTF-8, as its declaration (encoding "utf-8") says, so text
 * in any script survives and other XML readers read the file; a surrogate
 * without its partner is written as U+FFFD. The rest of the file (layout,
 * line ends, escaping, no byte-order mark) is as before, and a document of
 * ASCII text is the same file byte for byte. XMLParse reads a file whose text
 * is well-formed UTF-8 as UTF-8, whatever its declaration names (a leading
 * byte-order mark is skipped; a character reference to a surrogate or past
 * U+10FFFF reads as U+FFFD characters). Any other file is read as earlier
 * versions read every file: byte by byte, its text in the system ANSI code
 * page. Files that earlier versions wrote hold their text in that code page
 * under a "utf-8" declaration; as long as they are not UTF-8 (0xFC for u
 * umlaut never is), they read exactly as before. Only ANSI text whose bytes
 * happen to form UTF-8 reads differently, and only when every non-ASCII
 * byte of the file belongs to such a sequence: in code page 1252, a letter
 * from 0xC2 to 0xF4 (capital A with tilde, small a with ring...) directly
 * followed by one to three bytes from 0x80 to 0xBF (the euro sign, the
 * copyright sign, one quarter...); "A tilde, one quarter" (C3 BC) then reads
 * as "u umlaut". The decision is made once for the whole file (up to its
 * first NUL byte): a single byte that is not UTF-8 sends all of it down the
 * ANSI path. A file that begins with a UTF-8
 * byte-order mark but is not UTF-8 is refused. Names passed to XMLParse are
 * compared as UTF-8 with the document's, so a name with characters outside
 * the ANSI code page finds its element (earlier versions turned them into
 * "?" first).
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
 * units and 8191 bytes of UTF-8 (attribute names looked up by name: 127
 * bytes; attribute values written: 1023 bytes); longer ones are refused with
 * 0 (null for handles), never cut. These are the numbers of earlier versions,
 * which counted bytes in the ANSI code page: a character takes 1 to 3 bytes
 * of UTF-8 (4 for a surrogate pair), so non-ASCII text near a byte limit
 * holds fewer characters than in a single-byte code page.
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
   * path drops the document. A file that is UTF-8 is read as UTF-8, any other
   * byte by byte in the ANSI code page, whatever its declaration says (see
   * Encoding above). */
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
