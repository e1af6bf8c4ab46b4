// The words of the XMP packets this library writes and reads: the platform's
// signature, the namespace URIs and the element and attribute names, shared by
// the writer and the reader so that the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Marks packets written by this library (the "qk:signature" attribute).
// Constant-initialised, so it is ready before any other code of the library runs.
inline constexpr std::string_view XmpSignature = "QK-MediaCoreFramework-XMP-v1";

namespace xmp {

inline constexpr char kPacketHeader[] = "?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?";
inline constexpr char kPacketTrailer[] = "?xpacket end=\"w\"?";

inline constexpr char kMetaUri[] = "adobe:ns:meta/";
inline constexpr char kRdfUri[] = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr char kDynamicMediaUri[] = "http://ns.adobe.com/xmp/1.0/DynamicMedia/";
inline constexpr char kGraphicsUri[] = "http://ns.adobe.com/xap/1.0/g/";
// Our own namespace for the signature attribute.
inline constexpr char kVendorUri[] = "https://ns.qklog.example/xmp/1.0/DynamicMedia/";

inline constexpr char kXmpMeta[] = "x:xmpmeta";
inline constexpr char kXmlnsX[] = "xmlns:x";
inline constexpr char kRdf[] = "rdf:RDF";
inline constexpr char kXmlnsRdf[] = "xmlns:rdf";
inline constexpr char kDescription[] = "rdf:Description";
inline constexpr char kXmlnsDynamicMedia[] = "xmlns:xmpDM";
inline constexpr char kXmlnsGraphics[] = "xmlns:xmpG";
inline constexpr char kXmlnsVendor[] = "xmlns:qk";
inline constexpr char kSignature[] = "qk:signature";
inline constexpr char kParseType[] = "rdf:parseType";
inline constexpr char kResource[] = "Resource";

inline constexpr char kDuration[] = "xmpDM:duration";
inline constexpr char kValue[] = "xmpDM:value";
inline constexpr char kScale[] = "xmpDM:scale";

inline constexpr char kAlphaMode[] = "xmpDM:videoAlphaMode";
// Spelled so in the packets other readers expect.
inline constexpr char kAlphaColor[] = "xmpDM:videoAlphaPremultipleColor";

inline constexpr char kColorMode[] = "xmpG:mode";
inline constexpr char kCyan[] = "xmpG:cyan";
inline constexpr char kMagenta[] = "xmpG:magenta";
inline constexpr char kYellow[] = "xmpG:yellow";
inline constexpr char kBlack[] = "xmpG:black";
inline constexpr char kRed[] = "xmpG:red";
inline constexpr char kGreen[] = "xmpG:green";
inline constexpr char kBlue[] = "xmpG:blue";
inline constexpr char kLabL[] = "xmpG:L";
inline constexpr char kLabA[] = "xmpG:A";
inline constexpr char kLabB[] = "xmpG:B";
inline constexpr char kColorType[] = "xmpG:type";

// The texts of the coded values, indexed by code; code 0 (unset) has none.
inline constexpr const char* kAlphaModeNames[] = {nullptr, "pre-multiplied", "straight", "none"};
inline constexpr const char* kColorModeNames[] = {nullptr, "CMYK", "RGB", "LAB"};
inline constexpr const char* kColorTypeNames[] = {nullptr, "PROCESS", "SPOT"};

// The text of code, or null when the code has none.
template <size_t N>
const char* NameOf(const char* const (&names)[N], uint32_t code) {
  return code < N ? names[code] : nullptr;
}

// The code whose text is exactly text, or 0.
template <size_t N>
uint32_t CodeOf(const char* const (&names)[N], const char* text) {
  if (text == nullptr) return 0;
  for (uint32_t code = 1; code < N; ++code)
    if (std::strcmp(names[code], text) == 0) return code;
  return 0;
}

}  // namespace xmp
