// The C interface of the XML family: each function hands its call to the
// XMLParse or XMLCreate behind the handle, so results, limits and node handles
// are the classes' own. Here only what C needs besides: sized output buffers,
// null handles, and no exception leaving the library.
#include <cstring>
#include <exception>
#include <new>

#include "base/surrogate_cut.h"
#include "qk_xml.h"
#include "xml/xml_node.h"

struct QKXmlParse {
  XMLParse parse;
};

struct QKXmlCreate {
  XMLCreate create;
};

namespace {

// What a member may throw (std::bad_alloc from the document's allocations)
// becomes the call's failure result.
template <class Result, class Call>
Result Guarded(Result failure, Call call) {
  try {
    return call();
  } catch (const std::exception&) {
    return failure;
  }
}

// A class member's result text, formed in a buffer of the size the class
// writes, then copied to the caller's buffer of `capacity` units.
class TextResult {
 public:
  const unsigned short* room() {
    units_[0] = 0;
    return units_;
  }

  void CopyTo(QKWChar* out, int capacity) const {
    size_t length = 0;
    while (units_[length] != 0) ++length;
    length = CutUnits(units_, length, static_cast<size_t>(capacity) - 1);
    memcpy(out, units_, length * sizeof(QKWChar));
    out[length] = 0;
  }

 private:
  unsigned short units_[QK_XML_TEXT_UNITS];
};

bool Writable(const QKWChar* out, int capacity) { return out != nullptr && capacity >= 1; }

// The common shape of the text queries: a class member that writes into a
// 4096-unit buffer and returns 1 when it did.
template <class Member>
int TextQuery(const QKXmlParse* parse, QKWChar* out, int capacity, Member member) {
  if (parse == nullptr || !Writable(out, capacity)) return 0;
  return Guarded(0, [&] {
    TextResult text;
    const int result = member(parse->parse, text.room());
    if (result == 1) text.CopyTo(out, capacity);
    return result;
  });
}

template <class Handle>
Handle* CopyObject(const Handle* from) {
  if (from == nullptr) return nullptr;
  return Guarded<Handle*>(nullptr, [&] { return new (std::nothrow) Handle(*from); });
}

template <class Handle>
int AssignObject(Handle* to, const Handle* from) {
  if (to == nullptr || from == nullptr) return 0;
  return Guarded(0, [&] {
    *to = *from;
    return 1;
  });
}

}  // namespace

extern "C" {

QKXmlParse* QKXmlParseNew(void) { return new (std::nothrow) QKXmlParse(); }
QKXmlParse* QKXmlParseCopy(const QKXmlParse* from) { return CopyObject(from); }
int QKXmlParseAssign(QKXmlParse* to, const QKXmlParse* from) { return AssignObject(to, from); }
void QKXmlParseDestroy(QKXmlParse* parse) { delete parse; }

int QKXmlParseLoad(QKXmlParse* parse, const QKWChar* path) {
  if (parse == nullptr) return 0;
  return Guarded(0, [&] { return parse->parse.Load(path); });
}

int QKXmlParseLoadXML(QKXmlParse* parse, const QKWChar* text) {
  return parse ? parse->parse.LoadXML(text) : 0;
}

int QKXmlParseReset(QKXmlParse* parse) { return parse ? parse->parse.Reset() : 0; }

void** QKXmlParseGetNode(const QKXmlParse* parse, void** parent, const QKWChar* name, int index) {
  return parse ? parse->parse.GetNode(parent, name, index) : nullptr;
}

int QKXmlParseGetNamedNodeCount(const QKXmlParse* parse, void** parent, const QKWChar* name) {
  return parse ? parse->parse.GetNamedNodeCount(parent, name) : 0;
}

int QKXmlParseGetNodeName(const QKXmlParse* parse, void** node, QKWChar* out, int capacity) {
  return TextQuery(parse, out, capacity, [&](const XMLParse& p, const unsigned short* room) {
    return p.GetNodeName(node, room);
  });
}

int QKXmlParseGetNodeValue(const QKXmlParse* parse, void** node, QKWChar* out, int capacity) {
  return TextQuery(parse, out, capacity, [&](const XMLParse& p, const unsigned short* room) {
    return p.GetNodeValue(node, room);
  });
}

const QKWChar* QKXmlParseGetNodeValueShared(const QKXmlParse* parse, void** node) {
  return parse ? parse->parse.GetNodeValue(node) : nullptr;
}

int QKXmlParseGetElementValue(const QKXmlParse* parse, void** parent, const QKWChar* name,
                              QKWChar* out, int capacity) {
  return TextQuery(parse, out, capacity, [&](const XMLParse& p, const unsigned short* room) {
    return p.GetElementValue(parent, name, room);
  });
}

int QKXmlParseGetAttributeCount(const QKXmlParse* parse, void** node) {
  return parse ? parse->parse.GetAttributeCount(node) : 0;
}

int QKXmlParseGetAttributeValueAt(const QKXmlParse* parse, void** node, int index, QKWChar* out,
                                  int capacity) {
  return TextQuery(parse, out, capacity, [&](const XMLParse& p, const unsigned short* room) {
    return p.GetAttributeValue(node, index, nullptr, room);
  });
}

int QKXmlParseGetAttributeValue(const QKXmlParse* parse, void** node, const QKWChar* name,
                                QKWChar* out, int capacity) {
  const int result =
      TextQuery(parse, out, capacity, [&](const XMLParse& p, const unsigned short* room) {
        return p.GetAttributeValue(node, name, room);
      });
  // The member empties its buffer for a name no attribute has.
  if (result == 0 && parse != nullptr && node != nullptr && name != nullptr &&
      Writable(out, capacity))
    out[0] = 0;
  return result;
}

QKXmlCreate* QKXmlCreateNew(void) { return new (std::nothrow) QKXmlCreate(); }
QKXmlCreate* QKXmlCreateCopy(const QKXmlCreate* from) { return CopyObject(from); }
int QKXmlCreateAssign(QKXmlCreate* to, const QKXmlCreate* from) { return AssignObject(to, from); }
void QKXmlCreateDestroy(QKXmlCreate* create) { delete create; }

void** QKXmlCreateAddElementNode(QKXmlCreate* create, void** parent, const QKWChar* name) {
  if (create == nullptr) return nullptr;
  return Guarded<void**>(nullptr, [&] { return create->create.AddElementNode(parent, name); });
}

int QKXmlCreateAddElementValue(QKXmlCreate* create, void** node, const QKWChar* text) {
  if (create == nullptr) return 0;
  return Guarded(0, [&] { return create->create.AddElementValue(node, text); });
}

int QKXmlCreateAddAttributeValue(QKXmlCreate* create, void** node, const QKWChar* name,
                                 const QKWChar* value) {
  if (create == nullptr) return 0;
  return Guarded(0, [&] { return create->create.AddAttributeValue(node, name, value); });
}

int QKXmlCreateAddCommentNode(QKXmlCreate* create, void** node, const QKWChar* text) {
  if (create == nullptr) return 0;
  return Guarded(0, [&] { return create->create.AddCommentNode(node, nullptr, text); });
}

int QKXmlCreateSaveXml(QKXmlCreate* create, const QKWChar* path) {
  if (create == nullptr) return 0;
  return Guarded(0, [&] { return create->create.SaveXml(path); });
}

void QKXmlReleaseNode(void*** handle) { ClearHandle(handle); }

}  // extern "C"
