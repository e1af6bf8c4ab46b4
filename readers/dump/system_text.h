// The texts a dump's system info and modules are shown with, shared by the
// text and JSON forms (and named as rust-minidump's minidump-stackwalk names
// them: "Windows NT", "amd64", "GenuineIntel family 6 model 85 stepping 7").
#pragma once

#include <string>

#include "readers/dump/minidump.h"

std::string OsName(const minidump::SystemInfo& system);
// "6.1.7601 Service Pack 1"
std::string OsVersion(const minidump::SystemInfo& system);
std::string CpuArch(const minidump::SystemInfo& system);
std::string CpuInfo(const minidump::SystemInfo& system);
// "9.8.0.60", empty without fixed version info.
std::string ModuleVersion(const minidump::Module& module);
