// UTF-8 as the XML classes read it: whether a file's text is UTF-8, and the
// text of a document turned into the UTF-16 of the interface.
#pragma once

#include <cstddef>

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsUtf8(const char* data, size_t size);

// Decodes `size` bytes of UTF-8 into at most `limit` UTF-16 units at `out`,
// whole characters only (a pair that would not fit is left out with all that
// follows it), and returns the units written; no terminator is added.
// Documents of UTF-8 files can hold bytes that are not UTF-8 (TinyXML writes
// a character reference to a surrogate or past U+10FFFF as such bytes): each
// byte that does not start a well-formed sequence becomes U+FFFD.
size_t DecodeUtf8(const char* data, size_t size, char16_t* out, size_t limit);
