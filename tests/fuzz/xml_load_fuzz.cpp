// The XML reader's load path on any file content: the screen, then TinyXML's
// load from the stream of whatever the screen admits, as XMLParse::Load does.
// Never a crash or a stack overflow; an admitted document is never deeper than
// the screen allows.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz_check.h"
#include "support/tinyxml_tree_depth.h"
#include "xml/xml_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const XmlScreen screen = ScreenXmlFile(reinterpret_cast<const char*>(data), size);
  if (!screen.accept) return 0;
  std::vector<char> copy(data, data + size);
  FILE* stream = fmemopen(copy.empty() ? nullptr : copy.data(), copy.size(), "rb");
  if (stream == nullptr) return 0;  // glibc refuses a zero-sized buffer
  TiXmlDocument document;
  document.LoadFile(stream, screen.encoding);
  std::fclose(stream);
  FUZZ_CHECK(TreeDepth(document) <= kMaxXmlDepth);
  return 0;
}
