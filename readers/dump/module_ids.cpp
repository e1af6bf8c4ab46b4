/*
 * Formats the two text ids of a Windows module: the code id from its time stamp and size of image,
 * and the debug id from the 16-byte GUID and age of an RSDS CodeView record. The Module helpers
 * take these from a dump's module record and give empty text when it holds no RSDS record.
 */
#include "readers/dump/module_ids.h"

#include <cstdio>

std::string CodeId(uint32_t timeStamp, uint32_t sizeOfImage) {
  char text[24];
  // Only the time stamp is padded, e.g. 0x5F3A1B2C and 0x188000 give "5F3A1B2C188000".
  std::snprintf(text, sizeof text, "%08X%x", timeStamp, sizeOfImage);
  return text;
}

std::string DebugId(const uint8_t guid[16], uint32_t age) {
  // The GUID's first three fields are little-endian numbers; the last eight
  // bytes print as they are stored.
  auto le = [guid](int at, int width) {
    uint32_t value = 0;
    // Builds the value from its highest byte down, e.g. the bytes 0A 0B 0C 0D give 0x0D0C0B0A.
    for (int i = width - 1; i >= 0; --i) value = value << 8 | guid[at + i];
    return value;
  };
  // 32 GUID digits, at most 8 age digits and the NUL fit in 48 bytes.
  char text[48];
  int length = std::snprintf(text, sizeof text, "%08X%04X%04X", le(0, 4), le(4, 2), le(6, 2));
  for (int i = 8; i < 16; ++i) length += std::snprintf(text + length, sizeof text - length, "%02X", guid[i]);
  std::snprintf(text + length, sizeof text - length, "%X", age);
  return text;
}

std::string ModuleCodeId(const minidump::Module& module) { return CodeId(module.timeStamp, module.size); }

std::string ModuleDebugId(const minidump::Module& module) {
  return module.codeViewSignature == minidump::kCodeViewRsdsSignature ? DebugId(module.pdbGuid, module.pdbAge)
                                                                      : std::string();
}

std::string ModuleDebugFile(const minidump::Module& module) {
  return module.codeViewSignature == minidump::kCodeViewRsdsSignature ? module.pdbName : std::string();
}
