// Text between the interface (UTF-16) and a document (8-bit text in the
// system ANSI code page), through the library's converters.
#pragma once

#include <cstddef>

#include "base/text_convert.h"

// An interface string in the document's code page, on the stack.
struct DocumentText {
  char bytes[kConvertBytes];
  const char* c_str() const { return bytes; }
};

// Converts text (null: the empty string) for the document. Returns false when
// it is longer than 4095 units or its converted form needs more than
// maxBytes - 1 bytes (at most 8191): callers refuse such text rather than use
// a cut name or value.
bool ToDocumentText(const unsigned short* text, size_t maxBytes, DocumentText* out);

// Writes document text into a caller's buffer of 4096 units, cut at 4095
// units. The interface declares the buffer const but it is the result. False
// for a null buffer.
bool ToInterfaceText(const char* text, const unsigned short* out);
