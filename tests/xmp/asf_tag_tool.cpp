// Tags an ASF file the way the editor does: one packet from DumpXmpMetadata
// for a fixed record, stored by InjectAsfXmp. Prints the packet's length.
// Used by the interop check with real media (check_media_interop.py).
#include <cstdint>
#include <cstdio>
#include <string>

#include "qk_xmp.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: asf_tag_tool <file.wmv|file.wma>\n");
    return 2;
  }
  XmpMetadata meta;
  meta.Duration = {48, 1, 48};  // one second in 1/48 s units
  meta.VideoAlpha.Mode = XmpAlphaStraight;
  meta.VideoAlpha.PremultipliedColor.Mode = XmpColorRGB;
  meta.VideoAlpha.PremultipliedColor.Type = XmpColorTypeProcess;
  meta.VideoAlpha.PremultipliedColor.Components[0].Integer = 255;
  meta.VideoAlpha.PremultipliedColor.Components[1].Integer = 128;
  meta.VideoAlpha.PremultipliedColor.Components[2].Integer = 0;
  const std::string packet = DumpXmpMetadata(meta, 1);
  if (!InjectAsfXmp(argv[1], reinterpret_cast<const uint8_t*>(packet.data()), packet.size(), 0)) {
    std::fprintf(stderr, "asf_tag_tool: injection into %s failed\n", argv[1]);
    return 1;
  }
  std::printf("%zu\n", packet.size());
  return 0;
}
