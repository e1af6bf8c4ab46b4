/* The XMP header as a C compiler sees it: the record declared for C must be
 * the record the library reads and writes. */
#include <stddef.h>
#include <string.h>

#include "qk_xmp.h"

/* Offsets of every field as C lays them out, in declaration order. */
size_t XmpHeaderCLayout(size_t* offsets) {
  offsets[0] = offsetof(XmpMetadata, Flags);
  offsets[1] = offsetof(XmpMetadata, Duration.Value);
  offsets[2] = offsetof(XmpMetadata, Duration.ScaleNumerator);
  offsets[3] = offsetof(XmpMetadata, Duration.ScaleDenominator);
  offsets[4] = offsetof(XmpMetadata, VideoAlpha.Mode);
  offsets[5] = offsetof(XmpMetadata, VideoAlpha.PremultipliedColor.Mode);
  offsets[6] = offsetof(XmpMetadata, VideoAlpha.PremultipliedColor.Type);
  offsets[7] = offsetof(XmpMetadata, VideoAlpha.PremultipliedColor.Components);
  return sizeof(XmpMetadata);
}

/* A CMYK record filled through the C names, written with QKXmpDump into
 * packet (capacity bytes) and read back with QKXmpLoad into back. Returns
 * QKXmpDump's result, or -2 when QKXmpLoad refused. */
int XmpRoundTripFromC(char* packet, int capacity, XmpMetadata* back) {
  XmpMetadata meta;
  memset(&meta, 0, sizeof meta);
  meta.Duration.Value = 48000;
  meta.Duration.ScaleNumerator = 1;
  meta.Duration.ScaleDenominator = 24000;
  meta.VideoAlpha.Mode = XmpAlphaPremultiplied;
  meta.VideoAlpha.PremultipliedColor.Mode = XmpColorCMYK;
  meta.VideoAlpha.PremultipliedColor.Type = XmpColorTypeSpot;
  meta.VideoAlpha.PremultipliedColor.Components[0].Float = 0.5f;
  meta.VideoAlpha.PremultipliedColor.Components[1].Float = 0.25f;
  meta.VideoAlpha.PremultipliedColor.Components[2].Float = 0.125f;
  meta.VideoAlpha.PremultipliedColor.Components[3].Float = 1.0f;
  int length = QKXmpDump(&meta, 1, packet, capacity);
  if (length < 0 || length >= capacity) return length;
  return QKXmpLoad(packet, -1, back) == 1 ? length : -2;
}
