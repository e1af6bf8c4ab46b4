#include "xml/xml_load.h"

#include <string>

#include "xml/xml_screen.h"

bool ParseXmlFileBytes(const char* data, size_t size, TiXmlDocument* document) {
  const std::string text = NormaliseLineEnds(data, size);
  const XmlScreen screen = ScreenXmlText(text);
  if (!screen.accept) return false;
  document->Parse(text.c_str(), nullptr, screen.encoding);
  return !document->Error();
}
