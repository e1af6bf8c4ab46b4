// The XML reader's load path on any file content: XMLParse::Load hands the
// bytes it read to ParseXmlFileBytes, and so does this target, with Latin-1
// standing in for the ANSI code page. Never a crash or a stack overflow;
// whatever is parsed is never deeper than the screen allows; a text read byte
// by byte comes out UTF-8 throughout; and every name and value decodes into
// the interface's 4096-unit buffers, as XMLParse's queries decode them.
// The interface takes a std::string (its terminator included); built from
// the bytes, its heap block holds exactly them and the terminator (texts of
// 15 bytes or fewer live inside the string object itself).
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "support/latin1_to_utf8.h"
#include "support/tinyxml_tree_depth.h"
#include "xml/xml_load.h"
#include "xml/xml_screen.h"
#include "xml/xml_utf8.h"

namespace {

constexpr size_t kOutUnits = 4096;  // the callers' buffers

// Decodes a name or value as XMLParse does, into a buffer with a guard.
void Decode(const char* text, bool mustBeUtf8) {
  const std::string value(text);
  if (mustBeUtf8) FUZZ_CHECK(IsUtf8(value.data(), value.size()));
  std::vector<char16_t> out(kOutUnits + 8, u'\x5A5A');
  const size_t units = DecodeUtf8(value.data(), value.size(), out.data(), kOutUnits - 1);
  FUZZ_CHECK(units <= kOutUnits - 1);
  for (size_t i = kOutUnits - 1; i < out.size(); ++i) FUZZ_CHECK(out[i] == u'\x5A5A');
  // Never half a pair at the cut.
  if (units > 0) FUZZ_CHECK(out[units - 1] < 0xD800 || out[units - 1] > 0xDBFF);
}

void DecodeAll(const TiXmlNode& root, bool mustBeUtf8) {
  std::vector<const TiXmlNode*> pending{&root};
  while (!pending.empty()) {
    const TiXmlNode* node = pending.back();
    pending.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      Decode(child->Value(), mustBeUtf8);
      if (const TiXmlElement* element = child->ToElement()) {
        for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) {
          Decode(a->Name(), mustBeUtf8);
          Decode(a->Value(), mustBeUtf8);
        }
      }
      pending.push_back(child);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TiXmlDocument document;
  ParseXmlFileBytes(&bytes, &document, qktest::Latin1ToUtf8);
  FUZZ_CHECK(TreeDepth(document) <= kMaxXmlDepth);
  // `bytes` is now the parsed text; read byte by byte, every name and value
  // went through the converter.
  DecodeAll(document, !ScreenXmlText(bytes).utf8);
  return 0;
}
