#include "xml/xml_load.h"

#include "xml/xml_screen.h"

bool ParseXmlFileBytes(std::string* bytes, TiXmlDocument* document) {
  NormaliseLineEndsInPlace(bytes);
  const XmlScreen screen = ScreenXmlText(*bytes);
  if (!screen.accept) return false;
  document->Parse(bytes->c_str(), nullptr, screen.encoding);
  return !document->Error();
}
