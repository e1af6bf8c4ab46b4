// QK_Log: XMP metadata. A small clip record (duration, video alpha mode and
// its pre-multiplication colour) becomes an XMP packet and back, and a packet
// can be stored in an ASF (WMV/WMA) file as a top-level object.
//
// Two interfaces over the same code. The record and the C functions below
// (QKXmpDump, QKXmpLoad) are plain C: any compiler can use them. The C++
// functions at the end (declared where QK_CXX_API is 1, see qk_export.h) are
// exported under their C++-decorated names, so the
// record and the string types are part of the symbols. Their callers must be
// built with the same toolchain as the library (MinGW-w64 GCC, libstdc++ with
// the C++11 string ABI, the msvcrt C runtime): the std::string that
// DumpXmpMetadata returns was allocated by the library's operator new, which
// takes its memory from msvcrt's malloc, the heap the caller's delete frees to.
// Where they cannot bind (QK_CXX_API 0) this header declares inline functions
// of the same names and signatures over the C functions (see the end).
//
// Thread safety: no shared mutable state; every function may run on any number
// of threads at once (InjectAsfXmp on different files).
//
// Ownership: the returned string and record belong to the caller; nothing else
// is handed out.
#ifndef QK_XMP_H
#define QK_XMP_H

#include "qk_export.h"

#ifdef __cplusplus
#include <cstddef>
#include <cstdint>
#include <string>

// XmpMetadata::Flags bits, set only by LoadXmpMetadata.
constexpr uint32_t XmpFlagPresent = 0x10000;  // a description element was found
constexpr uint32_t XmpFlagSigned = 0x20000;   // it carried the library's signature

enum XmpAlphaMode : uint32_t {
  XmpAlphaUnset = 0,
  XmpAlphaPremultiplied = 1,
  XmpAlphaStraight = 2,
  XmpAlphaNone = 3,
};

enum XmpColorMode : uint32_t {
  XmpColorUnset = 0,
  XmpColorCMYK = 1,
  XmpColorRGB = 2,
  XmpColorLAB = 3,
};

enum XmpColorType : uint32_t {
  XmpColorTypeUnset = 0,
  XmpColorTypeProcess = 1,
  XmpColorTypeSpot = 2,
};

// Duration in seconds = Value * ScaleNumerator / ScaleDenominator; all three 0
// means there is no duration.
struct XmpTime {
  int64_t Value = 0;
  int32_t ScaleNumerator = 0;
  int32_t ScaleDenominator = 0;
};

// One colorant slot, read according to the colorant's Mode:
//   CMYK: slots 0-3 cyan, magenta, yellow, black as Float;
//   RGB:  slots 0-2 red, green, blue as Integer (slot 3 unused);
//   LAB:  slot 0 L as Float, slots 1-2 A and B as Integer (slot 3 unused).
union XmpColorComponent {
  float Float = 0.0f;
  int32_t Integer;
};

struct XmpColorant {
  XmpColorMode Mode = XmpColorUnset;
  XmpColorType Type = XmpColorTypeUnset;
  XmpColorComponent Components[4] = {};
};

struct XmpVideoAlpha {
  XmpAlphaMode Mode = XmpAlphaUnset;
  XmpColorant PremultipliedColor;
};

// Exchanged by value between modules: field order, widths and natural
// alignment are fixed. A default-constructed record is all zeros.
struct XmpMetadata {
  uint32_t Flags = 0;
  XmpTime Duration;
  XmpVideoAlpha VideoAlpha;
};

static_assert(sizeof(XmpColorComponent) == 4, "XmpColorComponent layout");
static_assert(sizeof(XmpTime) == 16 && alignof(XmpTime) == 8, "XmpTime layout");
static_assert(sizeof(XmpColorant) == 24, "XmpColorant layout");
static_assert(sizeof(XmpVideoAlpha) == 28, "XmpVideoAlpha layout");
static_assert(offsetof(XmpMetadata, Duration) == 8 && offsetof(XmpMetadata, VideoAlpha) == 24 &&
                  sizeof(XmpMetadata) == 56,
              "XmpMetadata layout");
#else
#include <stdint.h>

/* The same record for C: the same names, field order, widths and alignment.
 * Zero it before use, as the C++ record's defaults do. */
enum { XmpFlagPresent = 0x10000, XmpFlagSigned = 0x20000 };
typedef uint32_t XmpAlphaMode;
enum { XmpAlphaUnset, XmpAlphaPremultiplied, XmpAlphaStraight, XmpAlphaNone };
typedef uint32_t XmpColorMode;
enum { XmpColorUnset, XmpColorCMYK, XmpColorRGB, XmpColorLAB };
typedef uint32_t XmpColorType;
enum { XmpColorTypeUnset, XmpColorTypeProcess, XmpColorTypeSpot };

typedef struct XmpTime {
  int64_t Value;
  int32_t ScaleNumerator;
  int32_t ScaleDenominator;
} XmpTime;
typedef union XmpColorComponent {
  float Float;
  int32_t Integer;
} XmpColorComponent;
typedef struct XmpColorant {
  XmpColorMode Mode;
  XmpColorType Type;
  XmpColorComponent Components[4];
} XmpColorant;
typedef struct XmpVideoAlpha {
  XmpAlphaMode Mode;
  XmpColorant PremultipliedColor;
} XmpVideoAlpha;
typedef struct XmpMetadata {
  uint32_t Flags;
  XmpTime Duration;
  XmpVideoAlpha VideoAlpha;
} XmpMetadata;
#endif /* __cplusplus */

/* DumpXmpMetadata for C. Writes the packet and a NUL into buffer when
 * capacity is larger than the packet, else only a NUL (when capacity > 0).
 * Returns the packet's length in bytes, NUL not counted: call with a null
 * buffer and capacity 0 to learn it. Returns -1, writing nothing, for a null
 * meta, a negative capacity or a null buffer with room; -1 with the empty
 * string when memory runs out. */
QK_EXTERN_C QK_API int QKXmpDump(const XmpMetadata* meta, int withSignature, char* buffer,
                                 int capacity);

/* LoadXmpMetadata for C: fills *out with the record read from xmpText (same
 * rules; a null text gives the all-zero record). Returns 1; 0 for a null out
 * (nothing written) and 0 with the all-zero record when memory runs out. */
QK_EXTERN_C QK_API int QKXmpLoad(const char* xmpText, int maxLength, XmpMetadata* out);

#if QK_CXX_API

// The XMP packet for meta (8-bit text, every line ending in "\n"). Non-zero
// withSignature marks the packet as written by this library. Codes outside
// the tables above leave their property out. Flags is ignored. Every prefix
// used is declared (xmpG only in packets that hold colour).
// Throws std::bad_alloc when memory runs out; nothing else.
QK_API std::string DumpXmpMetadata(const XmpMetadata& meta, int withSignature);

// Reads a packet from xmpText, which ends at its first NUL byte or after
// maxLength bytes (a negative maxLength sets no limit). Each value may be an
// element or an attribute of the same name. Returns the all-zero record when
// the text does not parse, lacks x:xmpmeta/rdf:RDF/rdf:Description, nests
// elements more than 512 deep, or is null; unreadable fields stay 0. Text
// that is not well-formed UTF-8 is read byte by byte.
// std::bad_alloc while copying or parsing the text reaches the caller;
// nothing else is thrown.
QK_API XmpMetadata LoadXmpMetadata(const char* xmpText, int maxLength);

// Stores xmpData[0..xmpSize) as a top-level XMP object of the ASF file at path
// (system code page), in front of its first index object, or at the end when
// there is none; everything behind that point moves back by xmpSize + 24.
// Non-zero tolerateTruncated lets a file whose last object runs past its end
// get the object appended. Tails over 64 MiB are spooled through
// "<path>.index.tail.tmp" beside the file, and no call starts while such a
// file exists: it may be the only copy of a tail an earlier failed call could
// not put back. Returns true when the object was written and the tail put back
// behind it. On false the file is as it was; only if putting the original
// bytes back failed too is the tail kept in "<path>.index.tail.tmp" (the bytes
// before the insertion point are never changed). Never throws.
QK_API bool InjectAsfXmp(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                         int tolerateTruncated);
#endif /* QK_CXX_API */

// InjectAsfXmp for a UTF-16 path, for file names outside the ANSI code page:
// the same edit, the same spool file beside the target ("<path>.index.tail.tmp")
// and the same other arguments. Returns 1 when the object was written and the
// tail put back behind it, 0 otherwise. Plain C linkage.
#ifdef __cplusplus
extern "C" {
#endif
QK_API int InjectAsfXmpW(const unsigned short* path, const uint8_t* xmpData, uint64_t xmpSize,
                         int tolerateTruncated);
/* InjectAsfXmp for C: the same call with the path in the system code page;
 * 1 for true, 0 for false. */
QK_API int InjectAsfXmpA(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                         int tolerateTruncated);
#ifdef __cplusplus
}
#endif

#if !QK_CXX_API && defined(__cplusplus)
#include <new>

// Where the C++ functions above cannot be bound (QK_CXX_API 0), the same
// functions, compiled into the module from the C ones, so a module's source
// builds unchanged on every toolchain. The string is the module's own, made
// by its own standard library; the results are those of the exported
// functions, and std::bad_alloc is thrown where they throw it. DumpXmpMetadata
// writes the packet twice (once to learn its length).
inline std::string DumpXmpMetadata(const XmpMetadata& meta, int withSignature) {
  const int length = QKXmpDump(&meta, withSignature, nullptr, 0);
  if (length < 0) throw std::bad_alloc();
  std::string packet(static_cast<size_t>(length) + 1, '\0');
  if (QKXmpDump(&meta, withSignature, &packet[0], length + 1) != length) throw std::bad_alloc();
  packet.resize(static_cast<size_t>(length));
  return packet;
}

inline XmpMetadata LoadXmpMetadata(const char* xmpText, int maxLength) {
  XmpMetadata meta;
  if (!QKXmpLoad(xmpText, maxLength, &meta)) throw std::bad_alloc();
  return meta;
}

inline bool InjectAsfXmp(const char* path, const uint8_t* xmpData, uint64_t xmpSize,
                         int tolerateTruncated) {
  return InjectAsfXmpA(path, xmpData, xmpSize, tolerateTruncated) != 0;
}
#endif

#endif  // QK_XMP_H
