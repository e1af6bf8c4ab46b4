#include "xml/xml_screen.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Follows TinyXML 2.6's parser (tinyxmlparser.cpp) step for step without
// building a document: the same primitives (TiXmlBase's protected helpers,
// reached by deriving from it), the same control flow, with the recursion
// through child elements turned into a stack of open elements. It keeps only
// what decides where the parser goes next: positions, end tags, the attribute
// names of the element being opened (TinyXML stops at a duplicate) and the
// declaration's encoding. Each member is named after the TinyXML function it
// follows; a null result means TinyXML stops there with an error, and then
// nothing after that point can nest any deeper.
class ParseWalk : public TiXmlBase {
 public:
  ParseWalk(TiXmlEncoding encoding, int limit) : encoding_(encoding), limit_(limit) {}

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

  TiXmlEncoding encoding_;
  const int limit_;
  int maxDepth_ = 0;
  std::string declarationEncoding_;
  // Scratch for what TinyXML's helpers read out, kept to spare allocations.
  std::string name_, value_;
  std::vector<std::string_view> attributeNames_;  // of the element being opened
};

int ParseWalk::DocumentParse(const char* p) {
  if (!p || !*p) return 0;
  const auto* u = reinterpret_cast<const unsigned char*>(p);
  if (encoding_ == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF)
    encoding_ = TIXML_ENCODING_UTF8;

  p = SkipWhiteSpace(p, encoding_);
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
    p = SkipWhiteSpace(p, encoding_);
  }
  return maxDepth_;
}

ParseWalk::Kind ParseWalk::Identify(const char* p) const {
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p || *p != '<') return Kind::kNone;
  if (StringEqual(p, "<?xml", true, encoding_)) return Kind::kDeclaration;
  if (StringEqual(p, "<!--", false, encoding_)) return Kind::kComment;
  if (StringEqual(p, "<![CDATA[", false, encoding_)) return Kind::kCdata;
  if (StringEqual(p, "<!", false, encoding_)) return Kind::kUnknown;
  if (IsAlpha(static_cast<unsigned char>(p[1]), encoding_) || p[1] == '_') return Kind::kElement;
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
  std::vector<std::string> endTags;  // "</name" of each open element
  for (;;) {
    // An element starts at p: TinyXML is one level deeper from here on, even
    // if the start tag then fails. Then its name and attributes.
    int level = static_cast<int>(endTags.size()) + 1;
    if (level > maxDepth_) maxDepth_ = level;
    if (maxDepth_ > limit_) return nullptr;
    p = SkipWhiteSpace(p, encoding_);
    if (!p || !*p || *p != '<') return nullptr;
    p = SkipWhiteSpace(p + 1, encoding_);
    p = ReadName(p, &name_, encoding_);
    if (!p || !*p) return nullptr;
    endTags.push_back("</" + name_);

    bool closed = false;  // an empty element, "<name ... />"
    attributeNames_.clear();
    for (;;) {
      p = SkipWhiteSpace(p, encoding_);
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
        p = SkipWhiteSpace(p, encoding_);  // ReadValue's first skip
        break;
      }
      std::string_view attributeName;
      p = AttributeParse(p, &attributeName, &value_);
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
          } else if (StringEqual(p, "</", false, encoding_)) {
            break;
          } else {
            Kind kind = Identify(p);
            if (kind == Kind::kElement) {
              descend = true;
              break;
            }
            p = ParseNode(kind, p);
          }
          p = SkipWhiteSpace(p, encoding_);
        }
        if (descend) break;
        if (!p || !*p) return nullptr;
        // The end tag: "</name", blanks, ">".
        if (!StringEqual(p, endTags.back().c_str(), false, encoding_)) return nullptr;
        p += endTags.back().size();
        p = SkipWhiteSpace(p, encoding_);
        if (!p || *p != '>') return nullptr;
        ++p;
      }
      endTags.pop_back();
      if (endTags.empty()) return p;
      // Back in the parent's ReadValue, after the child.
      p = SkipWhiteSpace(p, encoding_);
      closed = false;
    }
  }
}

// TiXmlText::Parse: text up to the next "<", or a CDATA section.
const char* ParseWalk::TextParse(const char* p, bool cdata) {
  std::string& value = value_;
  if (cdata || StringEqual(p, "<![CDATA[", false, encoding_)) {
    if (!StringEqual(p, "<![CDATA[", false, encoding_)) return nullptr;
    p += 9;
    while (p && *p && !StringEqual(p, "]]>", false, encoding_)) ++p;
    return ReadText(p, &value, false, "]]>", false, encoding_);
  }
  p = ReadText(p, &value, true, "<", false, encoding_);
  if (p && *p) return p - 1;
  return nullptr;
}

const char* ParseWalk::CommentParse(const char* p) const {
  p = SkipWhiteSpace(p, encoding_);
  if (!StringEqual(p, "<!--", false, encoding_)) return nullptr;
  p += 4;
  while (p && *p && !StringEqual(p, "-->", false, encoding_)) ++p;
  if (p && *p) p += 3;
  return p;
}

const char* ParseWalk::UnknownParse(const char* p) const {
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p || *p != '<') return nullptr;
  ++p;
  while (p && *p && *p != '>') ++p;
  if (p && *p == '>') return p + 1;
  return p;
}

const char* ParseWalk::DeclarationParse(const char* p) {
  declarationEncoding_.clear();
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p || !StringEqual(p, "<?xml", true, encoding_)) return nullptr;
  p += 5;
  while (p && *p) {
    if (*p == '>') return p + 1;
    p = SkipWhiteSpace(p, encoding_);
    if (!p || !*p) break;
    std::string_view name;
    if (StringEqual(p, "version", true, encoding_) || StringEqual(p, "standalone", true, encoding_)) {
      p = AttributeParse(p, &name, &value_);
    } else if (StringEqual(p, "encoding", true, encoding_)) {
      p = AttributeParse(p, &name, &declarationEncoding_);
    } else {
      while (p && *p && *p != '>' && !IsWhiteSpace(*p)) ++p;
    }
  }
  return nullptr;
}

// The name is returned as the span of text it was read from.
const char* ParseWalk::AttributeParse(const char* p, std::string_view* name, std::string* value) {
  *value = "";
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p) return nullptr;
  const char* start = p;
  p = ReadName(p, &name_, encoding_);
  if (!p || !*p) return nullptr;
  *name = std::string_view(start, static_cast<size_t>(p - start));
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p || *p != '=') return nullptr;
  ++p;
  p = SkipWhiteSpace(p, encoding_);
  if (!p || !*p) return nullptr;
  if (*p == '\'') return ReadText(p + 1, value, false, "'", false, encoding_);
  if (*p == '"') return ReadText(p + 1, value, false, "\"", false, encoding_);
  // An unquoted value runs to a blank, "/" or ">"; a quote inside it is an error.
  while (p && *p && !IsWhiteSpace(*p) && *p != '/' && *p != '>') {
    if (*p == '\'' || *p == '"') return nullptr;
    *value += *p;
    ++p;
  }
  return p;
}

// Length of the UTF-8 sequence that starts with `lead`, or 0 for a byte that
// cannot start one.
int Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsUtf8(const char* data, size_t size) {
  const auto* s = reinterpret_cast<const unsigned char*>(data);
  size_t i = 0;
  while (i < size) {
    int length = Utf8SequenceLength(s[i]);
    if (length == 0 || size - i < static_cast<size_t>(length)) return false;
    for (int k = 1; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    // Second-byte ranges that rule out overlong forms, surrogates and values
    // past U+10FFFF.
    if (length > 2) {
      unsigned char lead = s[i], second = s[i + 1];
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
          (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
        return false;
    }
    i += static_cast<size_t>(length);
  }
  return true;
}

std::string NormaliseLineEnds(const char* data, size_t size) {
  if (size == 0) return {};  // data may be null then, which memchr must not see
  // Whole runs between CRs at a time: a 4 MB document has few of them.
  const void* nul = std::memchr(data, '\0', size);
  const size_t end = nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : size;
  std::string text;
  text.reserve(end);
  for (size_t i = 0; i < end;) {
    const void* cr = std::memchr(data + i, '\r', end - i);
    const size_t stop = cr ? static_cast<size_t>(static_cast<const char*>(cr) - data) : end;
    text.append(data + i, stop - i);
    if (stop == end) break;
    text += '\n';
    i = stop + 1;
    if (i < end && data[i] == '\n') ++i;
  }
  return text;
}

int ParseDepth(const char* text, TiXmlEncoding encoding, int limit) {
  ParseWalk walk(encoding, limit);
  int depth = walk.DocumentParse(text);
  return depth > limit ? limit + 1 : depth;
}

TiXmlEncoding SafeParseEncoding(const char* data, size_t size) {
  return IsUtf8(data, size) ? TIXML_ENCODING_UNKNOWN : TIXML_ENCODING_LEGACY;
}

XmlScreen ScreenXmlFile(const char* data, size_t size) {
  return ScreenXmlText(NormaliseLineEnds(data, size));
}

XmlScreen ScreenXmlText(const std::string& text) {
  XmlScreen screen;
  screen.encoding = SafeParseEncoding(text.data(), text.size());
  screen.accept = ParseDepth(text.c_str(), screen.encoding, kMaxXmlDepth) <= kMaxXmlDepth;
  return screen;
}
