// How deep TinyXML's parser nests on a text, found without letting it parse.
//
// TinyXML parses, prints, copies and destroys a document recursively, one
// level of the machine stack per level of element nesting (some 340 bytes a
// level when parsing). A document nested a hundred thousand levels deep would
// overflow the stack of whatever thread called us, so documents deeper than
// the readers' limits are refused before TinyXML sees them. The depth is
// measured by a walk over the text that goes exactly where TinyXML's parser
// goes, without recursion and without building anything.
#pragma once

#include <tinyxml.h>

// Deepest element nesting a document may have. Keeps TinyXML's recursion
// under 100 KiB of stack.
constexpr int kMaxXmlDepth = 256;
// Deepest element nesting LoadXmpMetadata reads (it always has: stored
// packets may rely on it); about 150 KiB of TinyXML's stack.
constexpr int kMaxXmpDepth = 512;

// The deepest element nesting TinyXML's parser reaches on `text`
// (NUL-terminated, line ends normalised) when started with `encoding`,
// including where it would stop at an error. Counting ends once the depth
// passes `limit`; the result is then limit + 1. Unless `encoding` is
// TIXML_ENCODING_LEGACY the text must be UTF-8, as TinyXML itself needs.
int ParseDepth(const char* text, TiXmlEncoding encoding, int limit);
