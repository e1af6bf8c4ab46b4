// The nesting gate against TinyXML itself: the depth the gate reports for any
// text is the depth of the tree TinyXML builds from it (every element TinyXML
// starts is linked into the tree, even when its parse then fails, so the tree
// is as deep as the recursion went), for each encoding a reader gives it.
// Inputs are cut at their first NUL, as both readers hand text to TinyXML.
#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "exact_input.h"
#include "fuzz_check.h"
#include "support/tinyxml_tree_depth.h"
#include "xml/xml_screen.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Up to the first NUL, and the terminator both readers rely on.
  const char* bytes = reinterpret_cast<const char*>(data);
  const ExactBlock<char> text = ExactText(bytes, strnlen(bytes, size));
  const char* cut = text.get();
  // The packet reader's encoding; for UTF-8 text also XMLParse's, which
  // reads it as UTF-8 from the start whatever the declaration names.
  const TiXmlEncoding safe = SafeParseEncoding(cut, std::char_traits<char>::length(cut));
  const TiXmlEncoding encodings[] = {
      safe, safe == TIXML_ENCODING_LEGACY ? safe : TIXML_ENCODING_UTF8};
  // Far past any depth an input of libFuzzer's length can reach, so the gate
  // reports its exact answer; TinyXML runs only where the gate lets it.
  const int limit = 1 << 20;
  // Both ways TinyXML can read text: blanks condensed (its default) or kept,
  // which starts a text at the blanks before it.
  for (TiXmlEncoding encoding : encodings) {
    for (bool condense : {true, false}) {
      TiXmlBase::SetCondenseWhiteSpace(condense);
      const int gate = ParseDepth(cut, encoding, limit);
      FUZZ_CHECK(gate <= limit);
      TiXmlDocument document;
      document.Parse(cut, nullptr, encoding);
      FUZZ_CHECK(TreeDepth(document) == gate);
    }
  }
  TiXmlBase::SetCondenseWhiteSpace(true);
  return 0;
}
