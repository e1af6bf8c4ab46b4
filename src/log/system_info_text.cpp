/*
 * Builds each line of the system information banner from raw values, with no system calls, so
 * every branch can be exercised with chosen numbers. Figures the system reports unsigned go
 * through Decimal32, which prints them the way a signed 32-bit "%d" would.
 */
#include "log/system_info_text.h"

const wchar_t kBannerHeader[] = L"-------------------Your System-------------------\r\n";
const wchar_t kBannerFooter[] = L"-------------------------------------------------\r\n\r\n";
const wchar_t kNoDxgiLine[] = L"LogFileImpl::GetDisplayCardInfo() Error to Load DXGI.dll  \r\n";
const wchar_t kNoDxgiFactoryLine[] =
    L"LogFileImpl::GetDisplayCardInfo():Error to GetProcAddress CreateDXGIFactory:  \r\n";

namespace {

constexpr uint64_t kMebibyte = 1048576;

// "%d" of a value the system reports unsigned: its low 32 bits, signed.
std::wstring Decimal32(uint64_t value) {
  // For example 3000000000 becomes -1294967296, and 4294967301 (2^32 + 5) becomes 5.
  return std::to_wstring(static_cast<int32_t>(static_cast<uint32_t>(value)));
}

// Truncates: 1572864 bytes (1.5 MiB) gives 1.
std::wstring Mebibytes(uint64_t bytes) { return Decimal32(bytes / kMebibyte); }

}  // namespace

std::wstring ProcessorLine(const std::wstring& reportedName) {
  size_t first = reportedName.find_first_not_of(L' ');
  std::wstring line = L"Processor:\t";
  // An empty or all-blank name leaves nothing after the tab.
  if (first != std::wstring::npos) line.append(reportedName, first, std::wstring::npos);
  return line + L"\r\n";
}

std::wstring MemoryLine(uint64_t totalPhysical, uint64_t availablePhysical, uint64_t totalPageFile,
                        uint64_t availablePageFile) {
  // Used is total minus available: 8589934592 total and 2147483648 available physical bytes print
  // as Phys(6144/8192 MB).
  return L"Memory:\t\tPhys(" + Mebibytes(totalPhysical - availablePhysical) + L"/" +
         Mebibytes(totalPhysical) + L" MB), PageFile(" +
         Mebibytes(totalPageFile - availablePageFile) + L"/" + Mebibytes(totalPageFile) +
         L" MB)\r\n";
}

const wchar_t* WindowsName(uint32_t major, uint32_t minor, uint32_t build) {
  switch (major) {
    case 3:
      return L"Windows NT 3.51 ";
    case 4:
      return L"Windows NT 4.0 ";
    // Minors 0 and 1 are named; any other minor of major 5 falls to Server 2003.
    case 5:
      if (minor == 0) return L"Windows 2000 ";
      if (minor == 1) return L"Windows XP ";
      return L"Windows Server 2003 Family ";
    case 6:
      switch (minor) {
        case 1:
          return L"Windows 7 / Windows Server 2008 RC2 ";
        case 2:
          return L"Windows 8 / Windows Server 2012 ";
        case 3:
          return L"Windows 8.1 / Windows Server 2012 R2 ";
        case 4:
          return L"Windows 10 ";
        // Minor 0, and any minor of 6 above 4, is named Vista.
        default:
          return L"Windows Vista / Windows Server 2008 ";
      }
    case 10:
      // Build 22000 and later under major 10 is Windows 11; a build of 19045 stays Windows 10.
      return build < 22000 ? L"Windows 10 " : L"Windows 11 ";
    default:
      return L"";
  }
}

std::wstring SystemLine(uint32_t platformId, uint32_t major, uint32_t minor, uint32_t build,
                        const std::wstring& servicePack) {
  constexpr uint32_t kPlatformNt = 2;
  std::wstring line = L"System:\t\t";
  if (platformId != kPlatformNt) return line + L"Other Operating System\r\n";
  // The name ends in a blank, so a service pack follows it directly; an unknown version leaves
  // only the service pack text.
  return line + WindowsName(major, minor, build) + servicePack + L"\r\n";
}

std::wstring SystemIdLine(uint32_t major, uint32_t minor, uint32_t build) {
  return L"SystemID:\t  " + Decimal32(major) + L"." + Decimal32(minor) + L"." + Decimal32(build) +
         L"\r\n";
}

std::wstring MetricsLine(int width, int height) {
  return L"Metrics:\t" + std::to_wstring(width) + L" * " + std::to_wstring(height) + L"\r\n";
}

const wchar_t* LanguageName(uint16_t languageId) {
  // The low byte is the primary language: 0x0409 gives 9, English, and 0x0804 gives 4, Chinese.
  switch (languageId & 0xFF) {
    case 1:
      return L"Arabic\r\n";
    case 4:
      return L"Chinese\r\n";
    case 7:
      return L"German\r\n";
    case 9:
      return L"English\r\n";
    case 10:
      return L"Spanish\r\n";
    case 12:
      return L"French\r\n";
    case 16:
      return L"Italian\r\n";
    case 17:
      return L"Japanese\r\n";
    case 18:
      return L"Korean\r\n";
    case 19:
      return L"Dutch\r\n";
    case 20:
      return L"Norwegian\r\n";
    case 22:
      return L"Portuguese\r\n";
    case 25:
      return L"Russian\r\n";
    default:
      return L"Other language\r\n";
  }
}

std::wstring LanguageLine(uint16_t languageId) {
  return std::wstring(L"Language:\t") + LanguageName(languageId);
}

bool IsListedAdapter(const std::wstring& description, bool described) {
  std::wstring upper = description;
  for (wchar_t& c : upper) {
    // Only ASCII a to z change, so "nvidia" matches NVIDIA while any other letter stays as it is.
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  }
  auto contains = [&upper](const wchar_t* word) { return upper.find(word) != std::wstring::npos; };
  // && binds tighter, so when the description was not obtained AMD is not looked for, but NVIDIA
  // and INTEL still are.
  return (described && contains(L"AMD")) || contains(L"NVIDIA") || contains(L"INTEL");
}

std::wstring AdapterLine(const std::wstring& description, uint32_t deviceId) {
  return L"DisplayCardInfo: adapter[" + description + L"] ,deviceid[" + Decimal32(deviceId) +
         L"] \n";
}
