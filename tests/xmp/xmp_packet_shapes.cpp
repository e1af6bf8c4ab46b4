// Prints every shape of packet DumpXmpMetadata writes, each followed by a NUL
// byte, for checks by readers outside this library (check_namespaces.py):
// with and without a duration and the signature, each alpha mode code, each
// colour mode code and each colour type code, known or not.
#include <cstdint>
#include <cstdio>
#include <string>

#include "qk_xmp.h"

int main() {
  for (int timed = 0; timed < 2; ++timed)
    for (uint32_t alpha = 0; alpha <= 4; ++alpha)
      for (uint32_t mode = 0; mode <= 4; ++mode)
        for (uint32_t type = 0; type <= 3; ++type)
          for (int signature = 0; signature < 2; ++signature) {
            XmpMetadata meta;
            if (timed) meta.Duration = {300, 1, 30};
            meta.VideoAlpha.Mode = static_cast<XmpAlphaMode>(alpha);
            XmpColorant& colour = meta.VideoAlpha.PremultipliedColor;
            colour.Mode = static_cast<XmpColorMode>(mode);
            colour.Type = static_cast<XmpColorType>(type);
            colour.Components[0].Integer = 255;
            const std::string packet = DumpXmpMetadata(meta, signature);
            std::fwrite(packet.c_str(), 1, packet.size() + 1, stdout);
          }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
