// What a PE file says about its debug information: the CodeView record of
// its debug directory (the linker's build id: GUID, age, PDB name), and the
// .gnu_debuglink section that names its split DWARF file with that file's
// CRC-32. Read from a PeImage; every offset is checked against the file.
#pragma once

#include <cstdint>
#include <string>

#include "readers/dump/pe_image.h"

struct PeDebugInfo {
  bool hasCodeView = false;  // an RSDS record: GUID and age
  uint8_t guid[16] = {};
  uint32_t age = 0;
  std::string pdbName;       // as the record holds it; often empty for MinGW builds
  bool hasDebugLink = false;
  std::string debugLink;     // the split debug file's name, without a folder
  uint32_t debugLinkCrc = 0;

  // The debug id (module_ids.h), empty without a CodeView record.
  std::string DebugIdText() const;
};

PeDebugInfo ReadPeDebugInfo(const PeImage& image);
