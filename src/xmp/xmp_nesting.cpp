#include "xmp/xmp_nesting.h"

#include <vector>

namespace xmp {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
// TinyXML takes every byte from 0x7F up as a letter.
bool StartsElement(unsigned char c) { return IsAsciiLetter(c) || c == '_' || c >= 0x7F; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(prefix[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

class NestingScan {
 public:
  explicit NestingScan(std::string_view text) : text_(text) {}

  bool DeeperThan(size_t limit) {
    while (at_ < text_.size()) {
      const size_t textStart = at_;
      const size_t start = text_.find('<', at_);
      if (start == std::string_view::npos) return false;
      at_ = start;
      const std::string_view rest = text_.substr(at_);
      bool ok = true;
      if (MaySwallowMarkup(textStart, start)) {
        ok = false;
      } else if (rest.size() > 1 && rest[1] == '/' && !open_.empty()) {
        ok = CloseTag();
      } else if (StartsWithNoCase(rest, "<?xml")) {
        ok = Declaration();
      } else if (rest.substr(0, 4) == "<!--") {
        ok = SkipPast(4, "-->");
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        ok = SkipPast(9, "]]>");
      } else if (rest.size() > 1 && StartsElement(static_cast<unsigned char>(rest[1]))) {
        if (open_.size() + 1 > limit) return true;
        ok = Element();
      } else {
        ok = SkipPast(1, ">");  // any other markup runs to the next '>'
      }
      if (!ok) return open_.size() + ElementStartsFrom(start) > limit;
    }
    return false;
  }

 private:
  unsigned char Byte() const { return static_cast<unsigned char>(text_[at_]); }
  bool More() const { return at_ < text_.size(); }

  // In UTF-8 text TinyXML steps over a lead byte's whole sequence, so the '<'
  // at end may be part of a character when one of the three bytes before it
  // in the text run could lead a sequence.
  bool MaySwallowMarkup(size_t textStart, size_t end) const {
    for (size_t i = end > textStart + 3 ? end - 3 : textStart; i < end; ++i)
      if (static_cast<unsigned char>(text_[i]) >= 0xC0) return true;
    return false;
  }

  // Every '<' that could start an element from offset on.
  size_t ElementStartsFrom(size_t offset) const {
    size_t count = 0;
    for (size_t i = offset; i + 1 < text_.size(); ++i)
      if (text_[i] == '<' && StartsElement(static_cast<unsigned char>(text_[i + 1]))) ++count;
    return count;
  }

  // Past the first end after the opening of skip bytes.
  bool SkipPast(size_t skip, std::string_view end) {
    size_t found = text_.find(end, at_ + skip);
    if (found == std::string_view::npos) return false;
    at_ = found + end.size();
    return true;
  }

  // Markup spaces; false at a byte TinyXML might read otherwise.
  bool SkipSpaces() {
    while (More() && IsSpace(Byte())) ++at_;
    return More() && Byte() < 0x7F;
  }

  bool Name(std::string_view* name) {
    const size_t start = at_;
    if (!More() || !(IsAsciiLetter(Byte()) || Byte() == '_')) return false;
    while (More() && (IsAsciiLetter(Byte()) || IsAsciiDigit(Byte()) || Byte() == '_' ||
                      Byte() == '-' || Byte() == '.' || Byte() == ':'))
      ++at_;
    if (More() && Byte() >= 0x7F) return false;
    *name = text_.substr(start, at_ - start);
    return true;
  }

  // name = "value", 'value' or an unquoted value.
  bool Attribute() {
    std::string_view name;
    if (!Name(&name) || !SkipSpaces() || Byte() != '=') return false;
    ++at_;
    if (!SkipSpaces()) return false;
    const char quote = text_[at_];
    if (quote == '"' || quote == '\'') {
      for (++at_; More() && text_[at_] != quote; ++at_)
        if (Byte() >= 0x80) return false;  // a multi-byte character may swallow the quote
      if (!More()) return false;
      ++at_;
      return true;
    }
    while (More() && !IsSpace(Byte()) && Byte() != '/' && Byte() != '>') {
      if (Byte() == '"' || Byte() == '\'' || Byte() >= 0x7F) return false;
      ++at_;
    }
    return More();
  }

  bool Element() {
    ++at_;
    std::string_view name;
    if (!Name(&name)) return false;
    for (;;) {
      if (!SkipSpaces()) return false;
      if (Byte() == '/') {
        ++at_;
        if (!More() || Byte() != '>') return false;
        ++at_;
        return true;
      }
      if (Byte() == '>') {
        ++at_;
        open_.push_back(name);
        return true;
      }
      if (!Attribute()) return false;
    }
  }

  // Exactly "</" name, spaces, ">" for the innermost open element.
  bool CloseTag() {
    const std::string_view name = open_.back();
    if (text_.substr(at_ + 2, name.size()) != name) return false;
    at_ += 2 + name.size();
    if (!SkipSpaces() || Byte() != '>') return false;
    ++at_;
    open_.pop_back();
    return true;
  }

  // Version, encoding and standalone are read as attributes; anything else is
  // passed over up to a space or '>'.
  bool Declaration() {
    at_ += 5;
    while (More()) {
      if (Byte() == '>') {
        ++at_;
        return true;
      }
      if (!SkipSpaces()) return false;
      const std::string_view rest = text_.substr(at_);
      if (StartsWithNoCase(rest, "version") || StartsWithNoCase(rest, "encoding") ||
          StartsWithNoCase(rest, "standalone")) {
        if (!Attribute()) return false;
      } else {
        while (More() && Byte() != '>' && !IsSpace(Byte())) {
          if (Byte() >= 0x7F) return false;
          ++at_;
        }
      }
    }
    return false;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::vector<std::string_view> open_;
};

}  // namespace

bool MayNestDeeperThan(std::string_view text, size_t limit) {
  return NestingScan(text).DeeperThan(limit);
}

}  // namespace xmp
