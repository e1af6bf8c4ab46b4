// Text between the interface (UTF-16) and a document (UTF-8, whatever the
// file was: see xml_load.h), and the ANSI text of older files turned into
// UTF-8 as they are loaded.
#pragma once

#include <cstddef>
#include <string>

#include "base/text_convert.h"

// An interface string as UTF-8, on the stack.
struct DocumentText {
  char bytes[kConvertBytes];
  const char* c_str() const { return bytes; }
};

// Converts text (null: the empty string) for the document. Returns false when
// it is longer than 4095 units or its UTF-8 form needs more than
// maxBytes - 1 bytes (at most 8191): callers refuse such text rather than use
// a cut name or value. A surrogate without its partner becomes U+FFFD, so
// that what is written is always UTF-8.
bool ToDocumentText(const unsigned short* text, size_t maxBytes, DocumentText* out);

// Writes document text into a caller's buffer of 4096 units, cut at 4095
// units (at a whole character). The interface declares the buffer const but
// it is the result. False for a null buffer.
bool ToInterfaceText(const char* text, const unsigned short* out);

// One name or value of a document read byte by byte, from the system ANSI
// code page (MultiByteToWideChar with CP_ACP, as earlier versions read every
// document) to UTF-8. Text the code page refuses is kept as it is.
std::string AnsiTextToUtf8(const std::string& text);
