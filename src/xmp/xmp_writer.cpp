// DumpXmpMetadata: the record as a TinyXML document, printed by TinyXML's
// printer. Other readers parse these exact characters, so the tree's shape and
// the order of attributes and children are part of the output.
#include <tinyxml.h>

#include <memory>
#include <string>

#include "qk_xmp.h"
#include "xmp/xmp_numbers.h"
#include "xmp/xmp_vocabulary.h"

namespace {

// Nodes go into the tree as soon as they exist, so the document owns them
// even when a later allocation throws.
TiXmlElement* AppendElement(TiXmlNode* parent, const char* name) {
  std::unique_ptr<TiXmlElement> element(new TiXmlElement(name));
  return parent->LinkEndChild(element.release())->ToElement();
}

void AppendUnknown(TiXmlNode* parent, const char* value) {
  std::unique_ptr<TiXmlUnknown> unknown(new TiXmlUnknown);
  unknown->SetValue(value);
  parent->LinkEndChild(unknown.release());
}

// A value is an element whose only child is its text, never an attribute.
void AppendValue(TiXmlNode* parent, const char* name, const std::string& text) {
  TiXmlElement* element = AppendElement(parent, name);
  std::unique_ptr<TiXmlText> node(new TiXmlText(text));
  element->LinkEndChild(node.release());
}

TiXmlElement* AppendStructure(TiXmlNode* parent, const char* name) {
  TiXmlElement* element = AppendElement(parent, name);
  element->SetAttribute(xmp::kParseType, xmp::kResource);
  return element;
}

void WriteDuration(TiXmlElement* description, const XmpTime& duration) {
  if (duration.Value == 0 && duration.ScaleNumerator == 0 && duration.ScaleDenominator == 0) return;
  TiXmlElement* element = AppendStructure(description, xmp::kDuration);
  AppendValue(element, xmp::kValue, xmp::FormatInteger(duration.Value));
  AppendValue(element, xmp::kScale,
              xmp::FormatInteger(duration.ScaleNumerator) + "/" +
                  xmp::FormatInteger(duration.ScaleDenominator));
}

void WriteColorant(TiXmlElement* parent, const char* name, const XmpColorant& colorant) {
  const char* mode = xmp::NameOf(xmp::kColorModeNames, colorant.Mode);
  if (mode == nullptr) return;
  TiXmlElement* element = AppendStructure(parent, name);
  AppendValue(element, xmp::kColorMode, mode);
  const XmpColorComponent* slot = colorant.Components;
  switch (colorant.Mode) {
    case XmpColorCMYK:
      AppendValue(element, xmp::kCyan, xmp::FormatFloat(slot[0].Float));
      AppendValue(element, xmp::kMagenta, xmp::FormatFloat(slot[1].Float));
      AppendValue(element, xmp::kYellow, xmp::FormatFloat(slot[2].Float));
      AppendValue(element, xmp::kBlack, xmp::FormatFloat(slot[3].Float));
      break;
    case XmpColorRGB:
      AppendValue(element, xmp::kRed, xmp::FormatInteger(slot[0].Integer));
      AppendValue(element, xmp::kGreen, xmp::FormatInteger(slot[1].Integer));
      AppendValue(element, xmp::kBlue, xmp::FormatInteger(slot[2].Integer));
      break;
    default:  // LAB
      AppendValue(element, xmp::kLabL, xmp::FormatFloat(slot[0].Float));
      AppendValue(element, xmp::kLabA, xmp::FormatInteger(slot[1].Integer));
      AppendValue(element, xmp::kLabB, xmp::FormatInteger(slot[2].Integer));
      break;
  }
  if (const char* type = xmp::NameOf(xmp::kColorTypeNames, colorant.Type))
    AppendValue(element, xmp::kColorType, type);
}

// The colour is written under an alpha mode only, and only in a known colour
// mode: then, and only then, the packet holds xmpG elements.
bool WritesColorant(const XmpVideoAlpha& alpha) {
  return xmp::NameOf(xmp::kAlphaModeNames, alpha.Mode) != nullptr &&
         xmp::NameOf(xmp::kColorModeNames, alpha.PremultipliedColor.Mode) != nullptr;
}

void WriteAlpha(TiXmlElement* description, const XmpVideoAlpha& alpha) {
  const char* mode = xmp::NameOf(xmp::kAlphaModeNames, alpha.Mode);
  if (mode == nullptr) return;  // without a mode the colour means nothing
  AppendValue(description, xmp::kAlphaMode, mode);
  WriteColorant(description, xmp::kAlphaColor, alpha.PremultipliedColor);
}

}  // namespace

std::string DumpXmpMetadata(const XmpMetadata& meta, int withSignature) {
  TiXmlDocument document;
  AppendUnknown(&document, xmp::kPacketHeader);
  TiXmlElement* root = AppendElement(&document, xmp::kXmpMeta);
  root->SetAttribute(xmp::kXmlnsX, xmp::kMetaUri);
  TiXmlElement* rdf = AppendElement(root, xmp::kRdf);
  rdf->SetAttribute(xmp::kXmlnsRdf, xmp::kRdfUri);
  TiXmlElement* description = AppendElement(rdf, xmp::kDescription);
  // Attributes print in the order they are set.
  description->SetAttribute(xmp::kXmlnsDynamicMedia, xmp::kDynamicMediaUri);
  // Namespace-aware readers refuse a whole packet over one unbound prefix.
  // Packets without colour keep their bytes as they always were.
  if (WritesColorant(meta.VideoAlpha))
    description->SetAttribute(xmp::kXmlnsGraphics, xmp::kGraphicsUri);
  if (withSignature != 0) {
    description->SetAttribute(xmp::kXmlnsVendor, xmp::kVendorUri);
    description->SetAttribute(std::string(xmp::kSignature), std::string(XmpSignature));
  }
  WriteDuration(description, meta.Duration);
  WriteAlpha(description, meta.VideoAlpha);
  AppendUnknown(&document, xmp::kPacketTrailer);

  TiXmlPrinter printer;  // four spaces per level, "\n" after every line
  document.Accept(&printer);
  return printer.CStr();
}
