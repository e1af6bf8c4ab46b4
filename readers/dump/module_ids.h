// The two ids symbol servers key a Windows module by, in the text they use
// (Microsoft's symbol server, WinDbg, Breakpad, rust-minidump):
// - the code id names the PE file: its time stamp as 8 upper-case hex digits
//   followed by its size of image in hex ("5F3A1B2C188000");
// - the debug id names the debug file: the CodeView record's GUID as one run
//   of upper-case hex digits, fields in their printed order, followed by its
//   age in hex ("9C5D2E0A1B3F4C6D8E7F0A1B2C3D4E5F1").
#pragma once

#include <cstdint>
#include <string>

#include "readers/dump/minidump.h"

std::string CodeId(uint32_t timeStamp, uint32_t sizeOfImage);
std::string DebugId(const uint8_t guid[16], uint32_t age);

// A dump's module record: its code id; its debug id and the debug file its
// CodeView record names (empty without an RSDS record, or a name in it).
std::string ModuleCodeId(const minidump::Module& module);
std::string ModuleDebugId(const minidump::Module& module);
std::string ModuleDebugFile(const minidump::Module& module);
