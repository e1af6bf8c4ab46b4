/*
 * Turns a dump's raw system info and module versions into display texts: unknown platform ids show
 * as their number, unknown architectures as "unknown", and CPU details are given only for x86 and
 * AMD64.
 */
#include "readers/dump/system_text.h"

std::string OsName(const minidump::SystemInfo& system) {
  switch (system.platformId) {
    case 2: return "Windows NT";
    case 1: return "Windows";
    case 0: return "Windows 3.1 (Win32s)";
    // Breakpad's clients on other systems write these ids.
    case 0x8101: return "Mac OS X";
    case 0x8102: return "iOS";
    case 0x8201: return "Linux";
    case 0x8202: return "Solaris";
    case 0x8203: return "Android";
    case 0x8204: return "PS3";
    case 0x8205: return "NaCl";
    case 0x8206: return "Fuchsia";
    default: return "platform " + std::to_string(system.platformId);
  }
}

std::string OsVersion(const minidump::SystemInfo& system) {
  std::string text = std::to_string(system.majorVersion) + "." + std::to_string(system.minorVersion) +
                     "." + std::to_string(system.buildNumber);
  if (!system.servicePack.empty()) text += " " + system.servicePack;
  return text;
}

std::string CpuArch(const minidump::SystemInfo& system) {
  switch (system.processorArchitecture) {
    case 0: return "x86";
    case 5: return "arm";
    case 9: return "amd64";
    case 12: return "arm64";
    case 0x8003: return "arm64";  // Breakpad's older clients
    default: return "unknown";
  }
}

std::string CpuInfo(const minidump::SystemInfo& system) {
  uint32_t family = 0, model = 0, stepping = 0;
  std::string vendor;
  if (system.processorArchitecture == 0) {
    // x86: CPUID's signature and vendor are stored.
    uint32_t v = system.cpuVersion;
    // CPUID signature fields: stepping in bits 0–3, model 4–7, family 8–11; for v = 0x50657 that
    // is stepping 7, model 5, family 6.
    family = (v >> 8) & 0xF, model = (v >> 4) & 0xF, stepping = v & 0xF;
    // The extended family in bits 20–27 is added only when the base family is 15.
    if (family == 0xF) family += (v >> 20) & 0xFF;
    // The extended model in bits 16–19 becomes the high nibble for families 6 and 15 and up:
    // 0x50657 gives model 5 | 5 << 4 = 85.
    if (family == 0x6 || family >= 0xF) model |= ((v >> 16) & 0xF) << 4;
    vendor = system.cpuVendor;
  } else if (system.processorArchitecture == 9) {
    // AMD64 keeps the family in the level and model and stepping in the revision.
    family = system.processorLevel, model = system.processorRevision >> 8, stepping = system.processorRevision & 0xFF;
  } else {
    // Other architectures have no CPU text.
    return "";
  }
  // Only x86 sets a vendor, so AMD64 text starts with "family".
  return (vendor.empty() ? "" : vendor + " ") + "family " + std::to_string(family) + " model " +
         std::to_string(model) + " stepping " + std::to_string(stepping);
}

std::string ModuleVersion(const minidump::Module& module) {
  if (!module.hasVersion) return "";
  // The four version parts joined with dots in stored order.
  return std::to_string(module.version[0]) + "." + std::to_string(module.version[1]) + "." +
         std::to_string(module.version[2]) + "." + std::to_string(module.version[3]);
}
