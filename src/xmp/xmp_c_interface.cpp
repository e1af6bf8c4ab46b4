// QKXmpDump and QKXmpLoad: the XMP writer and reader behind a C interface,
// for modules that cannot take a std::string or a record returned by value
// across a C++ boundary. No exception leaves these functions.
#include <cstring>
#include <new>
#include <string>

#include "qk_xmp.h"

int QKXmpDump(const XmpMetadata* meta, int withSignature, char* buffer, int capacity) {
  if (meta == nullptr || capacity < 0 || (buffer == nullptr && capacity > 0)) return -1;
  try {
    const std::string packet = DumpXmpMetadata(*meta, withSignature);
    // Packets are a few hundred bytes; the check keeps the int result honest.
    if (packet.size() > static_cast<size_t>(INT32_MAX - 1)) throw std::bad_alloc();
    const int length = static_cast<int>(packet.size());
    if (capacity > length) {
      memcpy(buffer, packet.c_str(), packet.size() + 1);
    } else if (capacity > 0) {
      // A packet cut short is no packet: the caller gets none and the size.
      buffer[0] = '\0';
    }
    return length;
  } catch (const std::bad_alloc&) {
    if (capacity > 0) buffer[0] = '\0';
    return -1;
  }
}

namespace {

// Field by field over a zeroed record: the padding bytes come out 0 too, so a
// C caller may compare or hash whole records.
void Store(const XmpMetadata& record, XmpMetadata* out) {
  memset(static_cast<void*>(out), 0, sizeof *out);
  out->Flags = record.Flags;
  out->Duration = record.Duration;
  out->VideoAlpha = record.VideoAlpha;
}

}  // namespace

int QKXmpLoad(const char* xmpText, int maxLength, XmpMetadata* out) {
  if (out == nullptr) return 0;
  try {
    Store(LoadXmpMetadata(xmpText, maxLength), out);
    return 1;
  } catch (const std::bad_alloc&) {
    Store(XmpMetadata(), out);
    return 0;
  }
}
