// A C++ module that uses only the C interface, built where the standard
// library has no std::mutex (or with QKLOG_C_API_ONLY): every public header
// must compile, giving inline twins for what only the library's own
// toolchain can bind (same_source.cpp uses those), and the C functions, the
// XMP ones for C included, must work through the import library.
#include "qk_crash.h"
#include "qk_errors.h"
#include "qk_export.h"
#include "qk_log.h"
#include "qk_settings.h"
#include "qk_util.h"
#include "qk_xml.h"
#include "qk_xmp.h"

#include <cstring>

static_assert(QK_CXX_API == 0, "the headers' C++-only parts must be left out here");

int main() {
  char digest[33];
  // RFC 1321, appendix A.5.
  if (GetDataMD5(reinterpret_cast<const unsigned char*>("abc"), 3, digest) != 1 ||
      std::strcmp(digest, "900150983cd24fb0d6963f7d28e17f72") != 0)
    return 1;

  XmpMetadata meta;
  meta.Duration.Value = 300;
  meta.Duration.ScaleNumerator = 1;
  meta.Duration.ScaleDenominator = 30;
  char packet[1024];
  const int length = QKXmpDump(&meta, 1, packet, sizeof packet);
  if (length <= 0 || length >= static_cast<int>(sizeof packet)) return 2;
  XmpMetadata back;
  if (QKXmpLoad(packet, length, &back) != 1) return 3;
  if (back.Duration.Value != 300 || back.Duration.ScaleDenominator != 30 ||
      back.Flags != (XmpFlagPresent | XmpFlagSigned))
    return 4;
  return GetD3DLock() != nullptr ? 0 : 5;
}
