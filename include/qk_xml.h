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

/* The C interface: the same two objects behind opaque handles, for every
 * toolchain and for C. Each function does what the class member of the same
 * name does, on the object behind the handle, with the same node handles,
 * results and limits. What differs:
 * - Objects: QKXmlParseNew/QKXmlCreateNew make one (null only when memory runs
 *   out), QKXml...Destroy frees it (null is ignored). ...Copy makes a new one
 *   holding a copy of the document (the copy constructor), ...Assign replaces
 *   the document of `to` by a copy of that of `from` (copy assignment): 1, or 0
 *   with `to` unchanged for a null handle or when memory runs out.
 * - Output strings are sized: `out` holds `capacity` units. The result is cut
 *   to capacity - 1 units at a whole character and always terminated; with
 *   QK_XML_TEXT_UNITS units it is exactly the class's result. A null `out` or
 *   a capacity below 1 gives 0 and writes nothing.
 * - A null object handle gives 0 (null for handles) and does nothing.
 * - The unread `extra` arguments of GetAttributeValue by position and of
 *   AddCommentNode are left out.
 * - No function throws: where a member would raise std::bad_alloc from
 *   inside the library, its C form returns 0 (null for handles). */
#define QK_XML_TEXT_UNITS 4096

#ifdef __cplusplus
extern "C" {
#endif

typedef struct QKXmlParse QKXmlParse;   /* an XMLParse */
typedef struct QKXmlCreate QKXmlCreate; /* an XMLCreate */

QK_API QKXmlParse* QKXmlParseNew(void);
QK_API QKXmlParse* QKXmlParseCopy(const QKXmlParse* from);
QK_API int QKXmlParseAssign(QKXmlParse* to, const QKXmlParse* from);
QK_API void QKXmlParseDestroy(QKXmlParse* parse);

/* XMLParse::Load: the file's parser entry, behind the nesting gate. */
QK_API int QKXmlParseLoad(QKXmlParse* parse, const QKWChar* path);
QK_API int QKXmlParseLoadXML(QKXmlParse* parse, const QKWChar* text);
QK_API int QKXmlParseReset(QKXmlParse* parse);
QK_API void** QKXmlParseGetNode(const QKXmlParse* parse, void** parent, const QKWChar* name,
                                int index);
QK_API int QKXmlParseGetNamedNodeCount(const QKXmlParse* parse, void** parent,
                                       const QKWChar* name);
QK_API int QKXmlParseGetNodeName(const QKXmlParse* parse, void** node, QKWChar* out,
                                 int capacity);
/* GetNodeValue(node, out): the value of the node's first child. */
QK_API int QKXmlParseGetNodeValue(const QKXmlParse* parse, void** node, QKWChar* out,
                                  int capacity);
/* GetNodeValue(node): the node's own value in the one process-wide buffer of
 * QK_XML_TEXT_UNITS units that XMLParse uses too; the next call of either,
 * from any thread and any module, overwrites it. Null for a null node. */
QK_API const QKWChar* QKXmlParseGetNodeValueShared(const QKXmlParse* parse, void** node);
QK_API int QKXmlParseGetElementValue(const QKXmlParse* parse, void** parent, const QKWChar* name,
                                     QKWChar* out, int capacity);
QK_API int QKXmlParseGetAttributeCount(const QKXmlParse* parse, void** node);
/* GetAttributeValue(node, index, extra, out). */
QK_API int QKXmlParseGetAttributeValueAt(const QKXmlParse* parse, void** node, int index,
                                         QKWChar* out, int capacity);
/* GetAttributeValue(node, name, out): when there is no such attribute, out
 * receives the empty string and the result is 0. */
QK_API int QKXmlParseGetAttributeValue(const QKXmlParse* parse, void** node, const QKWChar* name,
                                       QKWChar* out, int capacity);

QK_API QKXmlCreate* QKXmlCreateNew(void);
QK_API QKXmlCreate* QKXmlCreateCopy(const QKXmlCreate* from);
QK_API int QKXmlCreateAssign(QKXmlCreate* to, const QKXmlCreate* from);
QK_API void QKXmlCreateDestroy(QKXmlCreate* create);

QK_API void** QKXmlCreateAddElementNode(QKXmlCreate* create, void** parent, const QKWChar* name);
QK_API int QKXmlCreateAddElementValue(QKXmlCreate* create, void** node, const QKWChar* text);
QK_API int QKXmlCreateAddAttributeValue(QKXmlCreate* create, void** node, const QKWChar* name,
                                        const QKWChar* value);
QK_API int QKXmlCreateAddCommentNode(QKXmlCreate* create, void** node, const QKWChar* text);
QK_API int QKXmlCreateSaveXml(QKXmlCreate* create, const QKWChar* path);

/* ReleaseNode of both: sets *handle to null; frees nothing. */
QK_API void QKXmlReleaseNode(void*** handle);

#ifdef __cplusplus
} /* extern "C" */
#endif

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

#elif defined(__cplusplus)
#include <new>

/* Where the classes above cannot be bound (QK_CXX_API 0), the same classes,
 * compiled into the module from the C interface: same names, members and
 * results, so a module's source builds unchanged on every toolchain. Each
 * object holds a handle of the C interface. Where they differ from the
 * exported classes: the constructors and copies throw std::bad_alloc when the
 * library cannot make the object; a member that would raise std::bad_alloc
 * inside the library returns its failure result (0 or null) instead; and the
 * object's size and layout are the twin's own. GetNodeValue(node) returns the
 * library's one process-wide buffer, as the exported class does. */
class XMLParse {
 public:
  XMLParse() : parse_(QKXmlParseNew()) {
    if (parse_ == nullptr) throw std::bad_alloc();
  }
  XMLParse(const XMLParse& other) : parse_(QKXmlParseCopy(other.parse_)) {
    if (parse_ == nullptr) throw std::bad_alloc();
  }
  XMLParse& operator=(const XMLParse& other) {
    if (!QKXmlParseAssign(parse_, other.parse_)) throw std::bad_alloc();
    return *this;
  }
  virtual ~XMLParse() { QKXmlParseDestroy(parse_); }

  int Load(const unsigned short* path) { return QKXmlParseLoad(parse_, path); }
  int LoadXML(const unsigned short* text) { return QKXmlParseLoadXML(parse_, text); }
  int Reset() { return QKXmlParseReset(parse_); }

  void** GetNode(void** parent, const unsigned short* name, int index) const {
    return QKXmlParseGetNode(parse_, parent, name, index);
  }
  int GetNamedNodeCount(void** parent, const unsigned short* name) const {
    return QKXmlParseGetNamedNodeCount(parse_, parent, name);
  }
  int GetNodeName(void** node, const unsigned short* out) const {
    return QKXmlParseGetNodeName(parse_, node, Out(out), QK_XML_TEXT_UNITS);
  }
  int GetNodeValue(void** node, const unsigned short* out) const {
    return QKXmlParseGetNodeValue(parse_, node, Out(out), QK_XML_TEXT_UNITS);
  }
  const unsigned short* GetNodeValue(void** node) const {
    return QKXmlParseGetNodeValueShared(parse_, node);
  }
  int GetElementValue(void** parent, const unsigned short* name,
                      const unsigned short* out) const {
    return QKXmlParseGetElementValue(parse_, parent, name, Out(out), QK_XML_TEXT_UNITS);
  }
  int GetAttributeCount(void** node) const { return QKXmlParseGetAttributeCount(parse_, node); }
  int GetAttributeValue(void** node, int index, const unsigned short* /*extra*/,
                        const unsigned short* out) const {
    return QKXmlParseGetAttributeValueAt(parse_, node, index, Out(out), QK_XML_TEXT_UNITS);
  }
  int GetAttributeValue(void** node, const unsigned short* name,
                        const unsigned short* out) const {
    return QKXmlParseGetAttributeValue(parse_, node, name, Out(out), QK_XML_TEXT_UNITS);
  }
  void ReleaseNode(void*** handle) { QKXmlReleaseNode(handle); }

 private:
  /* The interface declares the buffers const, yet they are the results. */
  static QKWChar* Out(const unsigned short* out) { return const_cast<QKWChar*>(out); }

  QKXmlParse* parse_;
};

class XMLCreate {
 public:
  XMLCreate() : create_(QKXmlCreateNew()) {
    if (create_ == nullptr) throw std::bad_alloc();
  }
  XMLCreate(const XMLCreate& other) : create_(QKXmlCreateCopy(other.create_)) {
    if (create_ == nullptr) throw std::bad_alloc();
  }
  XMLCreate& operator=(const XMLCreate& other) {
    if (!QKXmlCreateAssign(create_, other.create_)) throw std::bad_alloc();
    return *this;
  }
  virtual ~XMLCreate() { QKXmlCreateDestroy(create_); }

  void** AddElementNode(void** parent, const unsigned short* name) {
    return QKXmlCreateAddElementNode(create_, parent, name);
  }
  int AddElementValue(void** node, const unsigned short* text) {
    return QKXmlCreateAddElementValue(create_, node, text);
  }
  int AddAttributeValue(void** node, const unsigned short* name, const unsigned short* value) {
    return QKXmlCreateAddAttributeValue(create_, node, name, value);
  }
  int AddCommentNode(void** node, const unsigned short* /*extra*/, const unsigned short* text) {
    return QKXmlCreateAddCommentNode(create_, node, text);
  }
  int SaveXml(const unsigned short* path) { return QKXmlCreateSaveXml(create_, path); }
  void ReleaseNode(void*** handle) { QKXmlReleaseNode(handle); }

 private:
  QKXmlCreate* create_;
};

#endif /* QK_CXX_API */

#endif /* QK_XML_H */
