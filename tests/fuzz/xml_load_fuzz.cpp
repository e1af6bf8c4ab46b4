// The XML reader's load path on any file content: XMLParse::Load hands the
// bytes it read to ParseXmlFileBytes, and so does this target. Never a crash
// or a stack overflow; whatever is parsed is never deeper than the screen
// allows. The interface takes a std::string (its terminator included);
// built from the bytes, its heap block holds exactly them and the terminator
// (texts of 15 bytes or fewer live inside the string object itself).
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "support/tinyxml_tree_depth.h"
#include "xml/xml_load.h"
#include "xml/xml_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TiXmlDocument document;
  ParseXmlFileBytes(&bytes, &document);
  FUZZ_CHECK(TreeDepth(document) <= kMaxXmlDepth);
  return 0;
}
