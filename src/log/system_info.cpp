/*
 * Gathers what the system reports about the processor, memory, Windows version, screen, user
 * language and display adapters, and writes each banner line to a BannerSink as soon as it is
 * formed. WriteSystemInfo fixes the order between header and footer; WriteMemoryStatus is also
 * called alone. A piece that cannot be read gives an empty line, an error line or no line, and the
 * banner goes on.
 */
#include "log/system_info.h"

#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include <string>

#include "base/proc_address.h"
#include "dxgi/dxgi_library.h"
#include "log/display_adapter_lines.h"
#include "log/system_info_text.h"

namespace {

// IID_IDXGIFactory, spelt out: DXGI is loaded at run time, not linked.
const GUID kDxgiFactoryId = {
    0x7b7166ec, 0x21c7, 0x44ae, {0xb2, 0x1a, 0xc9, 0xae, 0x32, 0x1a, 0xe3, 0x69}};

using CreateDxgiFactoryFunction = HRESULT(WINAPI*)(REFIID, void**);
using GetNtVersionNumbersFunction = void(WINAPI*)(DWORD*, DWORD*, DWORD*);

constexpr DWORD kProcessorNameUnits = 128;

void WriteProcessorInfo(BannerSink& out) {
  // One unit more than the value may fill, so the name is always terminated.
  wchar_t name[kProcessorNameUnits + 1] = {};
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Hardware\\Description\\System\\CentralProcessor\\0", 0,
                    KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
    DWORD bytes = kProcessorNameUnits * sizeof(wchar_t);
    // Any failure, such as a value too large for the buffer, clears the name, so the line has
    // nothing after its tab.
    if (RegQueryValueExW(key, L"ProcessorNameString", nullptr, nullptr,
                         reinterpret_cast<BYTE*>(name), &bytes) != ERROR_SUCCESS)
      name[0] = L'\0';
    RegCloseKey(key);
  }
  out.WriteText(ProcessorLine(name).c_str());
}

void WriteOsInfo(BannerSink& out) {
  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  // Its result is not checked: on failure the zeroed fields give major, minor and build 0 unless
  // ntdll supplies the first two.
  GetVersionExW(&version);

  // GetVersionExW stops at the version the program declares it supports;
  // ntdll tells the truth about major and minor.
  DWORD major = version.dwMajorVersion;
  DWORD minor = version.dwMinorVersion;
  if (HMODULE ntdll = LoadLibraryW(L"ntdll.dll")) {
    if (auto numbers = ProcAddress<GetNtVersionNumbersFunction>(ntdll, "RtlGetNtVersionNumbers")) {
      DWORD build = 0;
      // Only major and minor are taken from here; the build ntdll reports is discarded, and both
      // lines use the build from GetVersionExW.
      numbers(&major, &minor, &build);
    }
    FreeLibrary(ntdll);
  }

  // Bounded by the array's length, so an unterminated service pack text is not read past its end.
  std::wstring servicePack(
      version.szCSDVersion,
      wcsnlen(version.szCSDVersion, sizeof version.szCSDVersion / sizeof(WCHAR)));
  out.WriteText(
      SystemLine(version.dwPlatformId, major, minor, version.dwBuildNumber, servicePack).c_str());
  out.WriteText(SystemIdLine(major, minor, version.dwBuildNumber).c_str());
}

void WriteScreenMetrics(BannerSink& out) {
  out.WriteText(
      MetricsLine(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)).c_str());
}

void WriteLanguage(BannerSink& out) { out.WriteText(LanguageLine(GetUserDefaultLangID()).c_str()); }

void GetDisplayCardInfo(BannerSink& out) {
  // DXGI is left loaded: the banner of a later rotation finds it at once.
  HMODULE dxgi = DxgiLibraryW();
  if (dxgi == nullptr) {
    out.WriteText(kNoDxgiLine);
    return;
  }
  auto create = ProcAddress<CreateDxgiFactoryFunction>(dxgi, "CreateDXGIFactory");
  if (create == nullptr) {
    out.WriteText(kNoDxgiFactoryLine);
    return;
  }
  IDXGIFactory* factory = nullptr;
  // A factory that cannot be made leaves the adapter piece with no line at all, unlike the two
  // failures above.
  if (FAILED(create(kDxgiFactoryId, reinterpret_cast<void**>(&factory))) || factory == nullptr)
    return;
  out.WriteText(DisplayAdapterLines(factory).c_str());
}

}  // namespace

void WriteSystemInfo(BannerSink& out) {
  out.WriteText(kBannerHeader);
  WriteProcessorInfo(out);
  WriteMemoryStatus(out);
  WriteOsInfo(out);
  WriteScreenMetrics(out);
  WriteLanguage(out);
  GetDisplayCardInfo(out);
  out.WriteText(kBannerFooter);
}

void WriteMemoryStatus(BannerSink& out) {
  MEMORYSTATUS status = {};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  out.WriteText(MemoryLine(status.dwTotalPhys, status.dwAvailPhys, status.dwTotalPageFile,
                           status.dwAvailPageFile)
                    .c_str());
}
