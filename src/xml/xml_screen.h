// What text must pass before TinyXML parses it, and how it is handed over:
// the one nesting gate of both readers, XMLParse::Load and LoadXmpMetadata.
//
// TinyXML parses, prints, copies and destroys a document recursively, one
// level of the machine stack per level of element nesting (some 340 bytes a
// level when parsing). A document nested a hundred thousand levels deep would
// overflow the stack of whatever thread called us, so documents deeper than
// kMaxXmlDepth are refused before TinyXML sees them. The depth is measured by
// a scanner that walks the text exactly as TinyXML's parser does, without
// recursion and without building anything.
//
// TinyXML reads a document that starts with a UTF-8 byte-order mark, or whose
// declaration names UTF-8 or no encoding at all, one UTF-8 sequence at a time:
// an ANSI byte such as 0xE9 then swallows the two bytes after it, "</"
// included, and a lead byte near the end of the text makes it read past the
// terminator. Text that is not UTF-8 is therefore parsed byte by byte.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

// Deepest element nesting a document may have. Keeps TinyXML's recursion
// under 100 KiB of stack.
constexpr int kMaxXmlDepth = 256;
// Deepest element nesting LoadXmpMetadata reads (it always has: stored
// packets may rely on it); about 150 KiB of TinyXML's stack.
constexpr int kMaxXmpDepth = 512;

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsUtf8(const char* data, size_t size);

// How TinyXML must be told to read text so that it never steps over a UTF-8
// sequence the text does not hold: UTF-8 text keeps TinyXML's own detection
// (TIXML_ENCODING_UNKNOWN); anything else, a sequence cut by the end of the
// text included, is read byte by byte (TIXML_ENCODING_LEGACY). Both the depth
// walk and the parse must be given this encoding.
TiXmlEncoding SafeParseEncoding(const char* data, size_t size);

// The text TinyXML's file loader parses from these bytes: up to the first NUL,
// with CR LF and lone CR turned into LF.
std::string NormaliseLineEnds(const char* data, size_t size);
// The same, turning the bytes into that text where they lie.
void NormaliseLineEndsInPlace(std::string* text);

// The deepest element nesting TinyXML's parser reaches on `text`
// (NUL-terminated, line ends normalised) when started with `encoding`,
// including where it would stop at an error. Counting ends once the depth
// passes `limit`; the result is then limit + 1. Unless `encoding` is
// TIXML_ENCODING_LEGACY the text must be UTF-8, as TinyXML itself needs.
int ParseDepth(const char* text, TiXmlEncoding encoding, int limit);

struct XmlScreen {
  bool accept;             // false: nested deeper than kMaxXmlDepth
  TiXmlEncoding encoding;  // what to tell TinyXML's loader
};

// Screens the raw bytes of a file, with the encoding of SafeParseEncoding.
// (A file that starts with a UTF-8 byte-order mark and is not UTF-8 then fails
// to parse.)
XmlScreen ScreenXmlFile(const char* data, size_t size);
// The same for text whose line ends are already normalised (NormaliseLineEnds).
XmlScreen ScreenXmlText(const std::string& text);
