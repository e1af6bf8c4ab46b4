/*
 * Runs XMLParse::Load on the path converted to UTF-16 and reports whether it returned 1.
 */
#include <filesystem>

#include "qk_xml.h"
#include "xml_load.h"

std::optional<bool> LibraryLoads(const std::string& path) {
  std::wstring wide = std::filesystem::u8path(path).wstring();
  XMLParse parser;
  return parser.Load(reinterpret_cast<const unsigned short*>(wide.c_str())) == 1;
}
