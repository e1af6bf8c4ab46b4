// From the bytes of an XML file to a parsed document, on one copy of the
// text: the bytes are turned, where they lie, into the text TinyXML's own
// file loader would parse (NormaliseLineEndsInPlace), that text passes the
// nesting gate, and the very same text is parsed. Nothing is read twice, so
// what was screened is what is parsed, whatever happens to the file
// meanwhile.
//
// The document that comes out holds UTF-8 text, however the file was read:
// text that is UTF-8 is parsed as UTF-8; any other text is parsed byte by
// byte, as the ANSI files of earlier versions always were, and each of its
// names and values is then turned into UTF-8 by the caller's converter.
#pragma once

#include <tinyxml.h>

#include <string>

// Turns one name or value of a document read byte by byte into UTF-8 (on
// Windows: from the ANSI code page).
using TextToUtf8 = std::string (*)(const std::string& text);

// Parses the file bytes into `document` (a fresh one) with the encoding the
// screen picks; `bytes` is left holding the text that was parsed. False, and
// nothing parsed, when the text is nested deeper than kMaxXmlDepth; false
// also when TinyXML finds an error (an empty text included), as its file
// loader reports; what TinyXML built before an error is converted all the
// same. Text that is only ASCII is left as it is.
bool ParseXmlFileBytes(std::string* bytes, TiXmlDocument* document, TextToUtf8 toUtf8);
