#include "xml/xml_depth.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One of TinyXML's character classes (IsWhiteSpace, IsAlpha, IsAlphaNum),
// asked once per byte value, the first time the walk meets that value. They
// ask the C library's isspace, isalpha and isalnum, which under some C
// runtimes is a call into the locale for every byte.
class ByteClass {
 public:
  using Ask = bool (*)(unsigned char byte);
  explicit ByteClass(Ask ask) : ask_(ask) { std::memset(known_, kUnasked, sizeof known_); }

  bool operator()(char c) const {
    const auto byte = static_cast<unsigned char>(c);
    if (known_[byte] == kUnasked) known_[byte] = ask_(byte) ? 1 : 0;
    return known_[byte] != 0;
  }

 private:
  static constexpr unsigned char kUnasked = 0xFF;
  Ask ask_;
  mutable unsigned char known_[256];
};

// Follows TinyXML 2.6's parser (tinyxmlparser.cpp) step for step without
// building a document: the same primitives (TiXmlBase's protected helpers,
// reached by deriving from it), the same control flow, with the recursion
// through child elements turned into a stack of open elements. It keeps only
// what decides where the parser goes next: positions, end tags, the attribute
// names of the element being opened (TinyXML stops at a duplicate) and the
// declaration's encoding. Each member is named after the TinyXML function it
// follows; a null result means TinyXML stops there with an error, and then
// nothing after that point can nest any deeper.
//
// Where TinyXML copies text out (ReadText, attribute values, comments) the
// walk only steps over it, with the same steps: TinyXML's GetChar and
// StringEqual decide every move, so the walk ends where TinyXML's parser
// ends, without the copies.
//
// Its SkipWhiteSpace and ReadName hide TiXmlBase's: the same functions,
// over the character classes it remembers (ByteClass).
class ParseWalk : public TiXmlBase {
 public:
  ParseWalk(TiXmlEncoding encoding, int limit);

  int DocumentParse(const char* p);

 private:
  enum class Kind { kNone, kDeclaration, kComment, kCdata, kUnknown, kElement };

  // TiXmlBase is abstract; nothing here is ever printed or parsed as a node.
  void Print(FILE*, int) const override {}
  const char* Parse(const char*, TiXmlParsingData*, TiXmlEncoding) override { return nullptr; }

  Kind Identify(const char* p) const;
  const char* ParseNode(Kind kind, const char* p);
  const char* ElementParse(const char* p);
  const char* TextParse(const char* p, bool cdata);
  const char* CommentParse(const char* p) const;
  const char* UnknownParse(const char* p) const;
  const char* DeclarationParse(const char* p);
  const char* AttributeParse(const char* p, std::string_view* name, std::string* value);
  const char* SkipText(const char* p, bool trimWhiteSpace, const char* endTag) const;
  const char* SkipChar(const char* p) const;
  bool At(const char* p, const char* tag) const;
  const char* SkipWhiteSpace(const char* p) const;
  const char* ReadName(const char* p) const;
  bool IsWhiteSpace(char c) const { return white_(c); }

  TiXmlEncoding encoding_;
  const int limit_;
  int maxDepth_ = 0;
  std::string declarationEncoding_;
  // TiXmlBase's classes of bytes; false for NUL.
  const ByteClass white_;      // IsWhiteSpace
  const ByteClass nameStart_;  // IsAlpha or "_": what ReadName starts with
  const ByteClass nameChar_;   // IsAlphaNum or "_-.:": what ReadName goes on with
  std::vector<std::string_view> attributeNames_;  // of the element being opened
  // The names of the open elements, outermost first, as spans of the text.
  std::vector<std::string_view> openNames_;
};

// IsAlpha and IsAlphaNum take an encoding but do not use it.
ParseWalk::ParseWalk(TiXmlEncoding encoding, int limit)
    : encoding_(encoding),
      limit_(limit),
      white_([](unsigned char b) { return TiXmlBase::IsWhiteSpace(static_cast<char>(b)); }),
      nameStart_([](unsigned char b) {
        return b != 0 && (TiXmlBase::IsAlpha(b, TIXML_ENCODING_UNKNOWN) || b == '_');
      }),
      nameChar_([](unsigned char b) {
        return b != 0 && (TiXmlBase::IsAlphaNum(b, TIXML_ENCODING_UNKNOWN) || b == '_' ||
                          b == '-' || b == '.' || b == ':');
      }) {}

int ParseWalk::DocumentParse(const char* p) {
  if (!p || !*p) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (encoding_ == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
    encoding_ = TIXML_ENCODING_UTF8;

  p = SkipWhiteSpace(p);
  while (p && *p) {
    Kind kind = Identify(p);
    if (kind == Kind::kNone) break;
    p = ParseNode(kind, p);
    if (maxDepth_ > limit_) return maxDepth_;
    // The first declaration at the top level settles the encoding.
    if (encoding_ == TIXML_ENCODING_UNKNOWN && kind == Kind::kDeclaration) {
      const char* enc = declarationEncoding_.c_str();
      if (*enc == 0 || StringEqual(enc, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
          StringEqual(enc, "UTF8", true, TIXML_ENCODING_UNKNOWN))
        encoding_ = TIXML_ENCODING_UTF8;
      else
        encoding_ = TIXML_ENCODING_LEGACY;
    }
    p = SkipWhiteSpace(p);
  }
  return maxDepth_;
}

ParseWalk::Kind ParseWalk::Identify(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '<') return Kind::kNone;
  if (StringEqual(p, "<?xml", true, encoding_)) return Kind::kDeclaration;
  if (StringEqual(p, "<!--", false, encoding_)) return Kind::kComment;
  if (StringEqual(p, "<![CDATA[", false, encoding_)) return Kind::kCdata;
  if (StringEqual(p, "<!", false, encoding_)) return Kind::kUnknown;
  if (nameStart_(p[1])) return Kind::kElement;
  return Kind::kUnknown;
}

const char* ParseWalk::ParseNode(Kind kind, const char* p) {
  switch (kind) {
    case Kind::kDeclaration: return DeclarationParse(p);
    case Kind::kComment: return CommentParse(p);
    case Kind::kCdata: return TextParse(p, true);
    case Kind::kUnknown: return UnknownParse(p);
    case Kind::kElement: return ElementParse(p);
    case Kind::kNone: break;
  }
  return nullptr;
}

// TiXmlElement::Parse with TiXmlElement::ReadValue. TinyXML recurses into a
// child element from inside ReadValue's loop and resumes that loop after it;
// here the child is opened on the stack and the loop resumed when it closes.
const char* ParseWalk::ElementParse(const char* p) {
  openNames_.clear();
  for (;;) {
    // An element starts at p: TinyXML is one level deeper from here on, even
    // if the start tag then fails. Then its name and attributes.
    int level = static_cast<int>(openNames_.size()) + 1;
    if (level > maxDepth_) maxDepth_ = level;
    if (maxDepth_ > limit_) return nullptr;
    p = SkipWhiteSpace(p);
    if (!p || !*p || *p != '<') return nullptr;
    p = SkipWhiteSpace(p + 1);
    const char* nameStart = p;
    p = ReadName(p);
    if (!p || !*p) return nullptr;
    openNames_.emplace_back(nameStart, static_cast<size_t>(p - nameStart));

    bool closed = false;  // an empty element, "<name ... />"
    attributeNames_.clear();
    for (;;) {
      p = SkipWhiteSpace(p);
      if (!p || !*p) return nullptr;
      if (*p == '/') {
        ++p;
        if (*p != '>') return nullptr;
        ++p;
        closed = true;
        break;
      }
      if (*p == '>') {
        ++p;
        p = SkipWhiteSpace(p);  // ReadValue's first skip
        break;
      }
      std::string_view attributeName;
      p = AttributeParse(p, &attributeName, nullptr);
      if (!p || !*p) return nullptr;
      if (std::find(attributeNames_.begin(), attributeNames_.end(), attributeName) !=
          attributeNames_.end())
        return nullptr;
      attributeNames_.push_back(attributeName);
    }

    // ReadValue's loop over the content of the innermost open element; it
    // resumes here each time a child element closes.
    for (;;) {
      if (!closed) {
        bool descend = false;
        while (p && *p) {
          if (*p != '<') {
            p = TextParse(p, false);
          } else if (p[1] == '/') {  // StringEqual(p, "</")
            break;
          } else {
            Kind kind = Identify(p);
            if (kind == Kind::kElement) {
              descend = true;
              break;
            }
            p = ParseNode(kind, p);
          }
          p = SkipWhiteSpace(p);
        }
        if (descend) break;
        if (!p || !*p) return nullptr;
        // The end tag: "</name", blanks, ">". p is at "</"; a name holds no
        // NUL, so strncmp stops at the end of the text as StringEqual does.
        const std::string_view name = openNames_.back();
        if (std::strncmp(p + 2, name.data(), name.size()) != 0) return nullptr;
        p += 2 + name.size();
        p = SkipWhiteSpace(p);
        if (!p || *p != '>') return nullptr;
        ++p;
      }
      openNames_.pop_back();
      if (openNames_.empty()) return p;
      // Back in the parent's ReadValue, after the child.
      p = SkipWhiteSpace(p);
      closed = false;
    }
  }
}

// TiXmlText::Parse: text up to the next "<", or a CDATA section.
const char* ParseWalk::TextParse(const char* p, bool cdata) {
  if (cdata || At(p, "<![CDATA[")) {
    if (!At(p, "<![CDATA[")) return nullptr;
    p += 9;
    while (p && *p && !At(p, "]]>")) ++p;
    return SkipText(p, false, "]]>");
  }
  p = SkipText(p, true, "<");
  if (p && *p) return p - 1;
  return nullptr;
}

const char* ParseWalk::CommentParse(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!At(p, "<!--")) return nullptr;
  p += 4;
  while (p && *p && !At(p, "-->")) ++p;
  if (p && *p) p += 3;
  return p;
}

const char* ParseWalk::UnknownParse(const char* p) const {
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '<') return nullptr;
  ++p;
  while (p && *p && *p != '>') ++p;
  if (p && *p == '>') return p + 1;
  return p;
}

const char* ParseWalk::DeclarationParse(const char* p) {
  declarationEncoding_.clear();
  p = SkipWhiteSpace(p);
  if (!p || !*p || !StringEqual(p, "<?xml", true, encoding_)) return nullptr;
  p += 5;
  while (p && *p) {
    if (*p == '>') return p + 1;
    p = SkipWhiteSpace(p);
    if (!p || !*p) break;
    std::string_view name;
    if (StringEqual(p, "version", true, encoding_) || StringEqual(p, "standalone", true, encoding_)) {
      p = AttributeParse(p, &name, nullptr);
    } else if (StringEqual(p, "encoding", true, encoding_)) {
      p = AttributeParse(p, &name, &declarationEncoding_);
    } else {
      while (p && *p && *p != '>' && !IsWhiteSpace(*p)) ++p;
    }
  }
  return nullptr;
}

// The name is returned as the span of text it was read from; the value only
// when `value` is not null (it is stepped over otherwise).
const char* ParseWalk::AttributeParse(const char* p, std::string_view* name, std::string* value) {
  if (value) *value = "";
  p = SkipWhiteSpace(p);
  if (!p || !*p) return nullptr;
  const char* start = p;
  p = ReadName(p);
  if (!p || !*p) return nullptr;
  *name = std::string_view(start, static_cast<size_t>(p - start));
  p = SkipWhiteSpace(p);
  if (!p || !*p || *p != '=') return nullptr;
  ++p;
  p = SkipWhiteSpace(p);
  if (!p || !*p) return nullptr;
  if (*p == '\'' || *p == '"') {
    const char* endTag = *p == '\'' ? "'" : "\"";
    if (value) return ReadText(p + 1, value, false, endTag, false, encoding_);
    return SkipText(p + 1, false, endTag);
  }
  // An unquoted value runs to a blank, "/" or ">"; a quote inside it is an error.
  while (p && *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    if (value) *value += *p;
    ++p;
  }
  return p;
}

// TiXmlBase::ReadText without the copy: the same steps, each over one
// GetChar (a character, an entity, a UTF-8 sequence) or one blank.
const char* ParseWalk::SkipText(const char* p, bool trimWhiteSpace, const char* endTag) const {
  if (!trimWhiteSpace || !IsWhiteSpaceCondensed()) {
    while (p && *p && !At(p, endTag)) p = SkipChar(p);
  } else {
    p = SkipWhiteSpace(p);
    while (p && *p && !At(p, endTag)) {
      if (*p == '\r' || *p == '\n' || IsWhiteSpace(*p))
        ++p;
      else
        p = SkipChar(p);
    }
  }
  if (p && *p) p += std::strlen(endTag);
  return (p && *p) ? p : nullptr;
}

// TiXmlBase::SkipWhiteSpace: blanks, and in UTF-8 also the byte-order mark
// and the two noncharacters U+FFFE and U+FFFF.
const char* ParseWalk::SkipWhiteSpace(const char* p) const {
  if (!p || !*p) return nullptr;
  if (encoding_ == TIXML_ENCODING_UTF8) {
    while (*p) {
      const auto* u = reinterpret_cast<const unsigned char*>(p);
      if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) ||
                           (u[1] == 0xBF && (u[2] == 0xBE || u[2] == 0xBF)))) {
        p += 3;
        continue;
      }
      if (!IsWhiteSpace(*p)) break;
      ++p;
    }
  } else {
    while (IsWhiteSpace(*p)) ++p;
  }
  return p;
}

// TiXmlBase::ReadName: the name is the span stepped over; null when p does
// not start one.
const char* ParseWalk::ReadName(const char* p) const {
  if (!p || !nameStart_(*p)) return nullptr;
  while (nameChar_(*p)) ++p;
  return p;
}

// One TinyXML GetChar; what it reads out is dropped.
const char* ParseWalk::SkipChar(const char* p) const {
  char dropped[4];
  int length;
  return GetChar(p, dropped, &length, encoding_);
}

// StringEqual(p, tag) (case-sensitive), asked only when the first bytes
// agree: most calls are made at every byte of a text.
bool ParseWalk::At(const char* p, const char* tag) const {
  return p && *p == *tag && StringEqual(p, tag, false, encoding_);
}

}  // namespace

int ParseDepth(const char* text, TiXmlEncoding encoding, int limit) {
  ParseWalk walk(encoding, limit);
  int depth = walk.DocumentParse(text);
  return depth > limit ? limit + 1 : depth;
}
