// The texts of the system information banner as pure functions of the values
// the system reports, so that every table and line can be checked without the
// system. system_info.cpp gathers the values and writes these texts.
#pragma once

#include <cstdint>
#include <string>

// The banner's first and last pieces.
extern const wchar_t kBannerHeader[];
extern const wchar_t kBannerFooter[];

// The two error lines of the display adapter piece.
extern const wchar_t kNoDxgiLine[];
extern const wchar_t kNoDxgiFactoryLine[];

// "Processor:\t", the name without its leading blanks (U+0020 only), "\r\n".
std::wstring ProcessorLine(const std::wstring& reportedName);

// "Memory:\t\tPhys(used/total MB), PageFile(used/total MB)\r\n"; each figure
// in whole MiB, truncated, printed as a 32-bit decimal.
std::wstring MemoryLine(uint64_t totalPhysical, uint64_t availablePhysical, uint64_t totalPageFile,
                        uint64_t availablePageFile);

// The Windows name for a major and minor version and a build, ending in one
// blank; empty for versions the table does not know.
const wchar_t* WindowsName(uint32_t major, uint32_t minor, uint32_t build);

// "System:\t\t" then, on the NT platform (id 2), the Windows name, the service
// pack text and "\r\n"; on any other platform "Other Operating System\r\n".
std::wstring SystemLine(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                        const std::wstring& servicePack);

// "SystemID:\t  major.minor.build\r\n".
std::wstring SystemIdLine(uint32_t major, uint32_t minor, uint32_t build);

// "Metrics:\twidth * height\r\n".
std::wstring MetricsLine(int width, int height);

// The language name, with its "\r\n", for the primary language (low eight
// bits) of a Windows language id; "Other language\r\n" when not in the table.
const wchar_t* LanguageName(uint16_t languageId);

// "Language:\t" and the language name.
std::wstring LanguageLine(uint16_t languageId);

// Whether an adapter gets a line: its description, upper-cased in a to z
// only, contains "NVIDIA" or "INTEL", or (only when the description was
// obtained) "AMD".
bool IsListedAdapter(const std::wstring& description, bool described);

// "DisplayCardInfo: adapter[<description>] ,deviceid[<id as %d>] \n".
std::wstring AdapterLine(const std::wstring& description, uint32_t deviceId);
