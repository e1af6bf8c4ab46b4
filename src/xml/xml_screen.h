// What text must pass before TinyXML parses it, and how it is handed over:
// the one nesting gate of both readers, XMLParse::Load and LoadXmpMetadata.
// The gate is the depth walk of xml_depth.h; this file chooses the encoding
// the walk and the parse are given and turns file bytes into the text
// TinyXML's file loader would parse.
//
// TinyXML reads a document that starts with a UTF-8 byte-order mark, or whose
// declaration names UTF-8 or no encoding at all, one UTF-8 sequence at a time:
// an ANSI byte such as 0xE9 then swallows the two bytes after it, "</"
// included, and a lead byte near the end of the text makes it read past the
// terminator. Text that is not UTF-8 is therefore parsed byte by byte.
//
// The XML files XMLParse loads are read one of two ways: text that is UTF-8
// as UTF-8, whatever its declaration says (TinyXML is told so, and writes its
// character references as UTF-8 too); any other text byte by byte, as the
// ANSI text earlier versions wrote.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>

#include "xml/xml_depth.h"
#include "xml/xml_utf8.h"

// How TinyXML must be told to read text so that it never steps over a UTF-8
// sequence the text does not hold: UTF-8 text keeps TinyXML's own detection
// (TIXML_ENCODING_UNKNOWN); anything else, a sequence cut by the end of the
// text included, is read byte by byte (TIXML_ENCODING_LEGACY). Both the depth
// walk and the parse must be given this encoding. (The packet reader's
// choice; XMLParse's files go through ScreenXmlText.)
TiXmlEncoding SafeParseEncoding(const char* data, size_t size);

// The text TinyXML's file loader parses from these bytes: up to the first NUL,
// with CR LF and lone CR turned into LF.
std::string NormaliseLineEnds(const char* data, size_t size);
// The same, turning the bytes into that text where they lie.
void NormaliseLineEndsInPlace(std::string* text);

struct XmlScreen {
  bool accept;             // false: nested deeper than kMaxXmlDepth
  bool utf8;               // the text is UTF-8 and is read as UTF-8
  TiXmlEncoding encoding;  // what to tell TinyXML's loader: UTF-8, or byte by byte
};

// Screens the raw bytes of a file: UTF-8 text is parsed as UTF-8
// (TIXML_ENCODING_UTF8, a leading byte-order mark skipped), any other text
// byte by byte (TIXML_ENCODING_LEGACY, as SafeParseEncoding picks). A file
// that starts with a UTF-8 byte-order mark and is not UTF-8 then fails to
// parse.
XmlScreen ScreenXmlFile(const char* data, size_t size);
// The same for text whose line ends are already normalised (NormaliseLineEnds).
XmlScreen ScreenXmlText(const std::string& text);
