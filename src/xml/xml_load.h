// From the bytes of an XML file to a parsed document, on one copy of the
// text: the bytes are turned, where they lie, into the text TinyXML's own
// file loader would parse (NormaliseLineEndsInPlace), that text passes the
// nesting gate, and the very same text is parsed. Nothing is read twice, so
// what was screened is what is parsed, whatever happens to the file
// meanwhile.
#pragma once

#include <tinyxml.h>

#include <string>

// Parses the file bytes into `document` (a fresh one) with the encoding the
// screen picks; `bytes` is left holding the text that was parsed. False, and
// nothing parsed, when the text is nested deeper than kMaxXmlDepth; false
// also when TinyXML finds an error (an empty text included), as its file
// loader reports.
bool ParseXmlFileBytes(std::string* bytes, TiXmlDocument* document);
