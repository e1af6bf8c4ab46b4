// LoadXmpMetadata: lenient about where a value sits (child element or
// attribute), strict about names: prefixes are compared as written, no
// namespace is resolved, and only the first description counts.
#include <tinyxml.h>

#include <cstddef>
#include <exception>
#include <string>

#include "qk_xmp.h"
#include "xml/xml_screen.h"
#include "xmp/xmp_numbers.h"
#include "xmp/xmp_vocabulary.h"

namespace {

// The text of e's first child element called name when that child starts
// with a text node, else e's attribute called name, else null.
const char* ValueText(const TiXmlElement* e, const char* name) {
  if (const TiXmlElement* child = e->FirstChildElement(name)) {
    if (const char* text = child->GetText()) return text;
  }
  return e->Attribute(name);
}

xmp::IntegerField IntegerValue(const TiXmlElement* e, const char* name) {
  const char* text = ValueText(e, name);
  return text ? xmp::ParseIntegerField(text) : xmp::IntegerField{};
}

xmp::FloatField FloatValue(const TiXmlElement* e, const char* name) {
  const char* text = ValueText(e, name);
  return text ? xmp::ParseFloatField(text) : xmp::FloatField{};
}

xmp::RatioField RatioValue(const TiXmlElement* e, const char* name) {
  const char* text = ValueText(e, name);
  return text ? xmp::ParseRatioField(text) : xmp::RatioField{};
}

// Each slot is written only when its own text converts.
void ReadFloatSlot(const TiXmlElement* e, const char* name, XmpColorComponent* slot) {
  xmp::FloatField field = FloatValue(e, name);
  if (field.ok) slot->Float = static_cast<float>(field.value);
}

void ReadIntegerSlot(const TiXmlElement* e, const char* name, XmpColorComponent* slot) {
  xmp::IntegerField field = IntegerValue(e, name);
  // The low 32 bits, as the slot is 32 bits wide.
  if (field.ok) slot->Integer = static_cast<int32_t>(static_cast<uint32_t>(field.value));
}

XmpColorant ReadColorant(const TiXmlElement* parent, const char* name) {
  XmpColorant colorant;
  const TiXmlElement* element = parent->FirstChildElement(name);
  if (element == nullptr) return colorant;
  colorant.Mode =
      static_cast<XmpColorMode>(xmp::CodeOf(xmp::kColorModeNames, ValueText(element, xmp::kColorMode)));
  XmpColorComponent* slot = colorant.Components;
  switch (colorant.Mode) {
    case XmpColorCMYK:
      ReadFloatSlot(element, xmp::kCyan, &slot[0]);
      ReadFloatSlot(element, xmp::kMagenta, &slot[1]);
      ReadFloatSlot(element, xmp::kYellow, &slot[2]);
      ReadFloatSlot(element, xmp::kBlack, &slot[3]);
      break;
    case XmpColorRGB:
      ReadIntegerSlot(element, xmp::kRed, &slot[0]);
      ReadIntegerSlot(element, xmp::kGreen, &slot[1]);
      ReadIntegerSlot(element, xmp::kBlue, &slot[2]);
      break;
    case XmpColorLAB:
      ReadFloatSlot(element, xmp::kLabL, &slot[0]);
      ReadIntegerSlot(element, xmp::kLabA, &slot[1]);
      ReadIntegerSlot(element, xmp::kLabB, &slot[2]);
      break;
    default:
      break;
  }
  colorant.Type =
      static_cast<XmpColorType>(xmp::CodeOf(xmp::kColorTypeNames, ValueText(element, xmp::kColorType)));
  return colorant;
}

// Fills meta from the document; false when the packet's frame is missing.
bool ReadPacket(const TiXmlDocument& document, XmpMetadata* meta) {
  const TiXmlElement* root = document.FirstChildElement(xmp::kXmpMeta);
  const TiXmlElement* rdf = root ? root->FirstChildElement(xmp::kRdf) : nullptr;
  const TiXmlElement* description = rdf ? rdf->FirstChildElement(xmp::kDescription) : nullptr;
  if (description == nullptr) return false;

  meta->Flags |= XmpFlagPresent;
  const char* signature = description->Attribute(xmp::kSignature);
  if (signature != nullptr && XmpSignature == signature) meta->Flags |= XmpFlagSigned;

  if (const TiXmlElement* duration = description->FirstChildElement(xmp::kDuration)) {
    xmp::IntegerField value = IntegerValue(duration, xmp::kValue);
    if (value.ok) meta->Duration.Value = value.value;
    xmp::RatioField scale = RatioValue(duration, xmp::kScale);
    if (scale.ok) {
      meta->Duration.ScaleNumerator = scale.numerator;
      meta->Duration.ScaleDenominator = scale.denominator;
    }
  }

  meta->VideoAlpha.Mode = static_cast<XmpAlphaMode>(
      xmp::CodeOf(xmp::kAlphaModeNames, ValueText(description, xmp::kAlphaMode)));
  // Read whatever the mode: a colour without a mode still comes back.
  meta->VideoAlpha.PremultipliedColor = ReadColorant(description, xmp::kAlphaColor);
  return true;
}

}  // namespace

XmpMetadata LoadXmpMetadata(const char* xmpText, int maxLength) {
  if (xmpText == nullptr) return XmpMetadata();
  // A negative maxLength widens to a huge limit: the text ends at its NUL.
  const size_t limit = static_cast<size_t>(static_cast<ptrdiff_t>(maxLength));
  size_t length = 0;
  while (length < limit && xmpText[length] != '\0') ++length;
  const std::string text(xmpText, length);
  // TinyXML recurses once per level of nesting and could run out of stack;
  // the gate walks the text exactly as its parser will, with the same
  // encoding, which also keeps the parser from stepping past the text's end
  // over a cut UTF-8 sequence.
  const TiXmlEncoding encoding = SafeParseEncoding(text.data(), text.size());
  if (ParseDepth(text.c_str(), encoding, kMaxXmpDepth) > kMaxXmpDepth) return XmpMetadata();

  TiXmlDocument document;
  document.Parse(text.c_str(), nullptr, encoding);
  if (document.Error()) return XmpMetadata();

  XmpMetadata meta;
  try {
    if (!ReadPacket(document, &meta)) return XmpMetadata();
  } catch (const std::exception&) {
    return XmpMetadata();
  }
  return meta;
}
