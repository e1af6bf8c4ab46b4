// What triage keeps of one crash: one dump of one upload, read, walked and
// joined to its folder's log. One JSON line each (triage_json.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Facts of the machine, from the banner the process's log begins with; empty
// (or 0) when the log has none or the line is missing.
struct MachineFacts {
  std::string os;             // banner "System:" ("Windows 10 ")
  std::string osBuild;        // banner "SystemID:" ("10.0.19045")
  std::string cpu;            // banner "Processor:"
  std::string adapter;        // the first adapter of "DisplayCardInfo:", its description
  std::string adapterDevice;  // ... its device id, the nearest the banner comes to its driver
  uint64_t memoryMb = 0;      // banner "Memory:" physical total
  std::string screen;         // banner "Metrics:"
  std::string language;       // banner "Language:"

  bool Known() const { return !os.empty() || !cpu.empty() || memoryMb != 0 || !adapter.empty(); }
  // One machine, as far as the banner tells machines apart: a short hex digest
  // of the facts above; empty when none are known.
  std::string Id() const;
};

struct CrashRecord {
  std::string upload;          // the upload as named on the command line's folder
  std::string dump;            // the dump's path inside the upload
  std::string signature;
  std::string protoSignature;
  std::string exception;       // "EXCEPTION_ACCESS_VIOLATION_WRITE", or the code in hex
  std::string editor;          // the process's executable (file name); empty when none is listed
  std::string editorVersion;   // its file version; empty without version info
  std::string qklogVersion;    // QK_Log.dll's file version; empty when not loaded or without
  std::string dumpTime;        // "YYYY-MM-DD hh:mm:ss", UTC, from the dump's header
  std::string osVersion;       // from the dump's system info ("10.0.19045")
  MachineFacts machine;
  std::vector<std::string> lastRecords;  // the faulting thread's last records, masked, oldest first
};

// Records of the faulting thread kept per crash.
constexpr size_t kCrashLastRecords = 5;

// "YYYY-MM-DD hh:mm:ss" of seconds since 1970, UTC.
std::string UtcTimeText(uint32_t seconds);

// FNV-1a, 64 bits: a stable digest (machine ids, distinct uploads), the same
// on every build.
uint64_t StableDigest(const std::string& text);

// Reads a banner's "name:\tvalue" lines (ParseBannerLines' pairs) into facts.
struct BannerFact {
  std::string name, value;
};
MachineFacts MachineFromBanner(const std::vector<BannerFact>& lines);
