// IsNeedProcessMemorySize: trims the working set when physical memory runs low.
#include <windows.h>

#include "base/wide_string.h"
#include "qk_log.h"
#include "qk_settings.h"

namespace {

constexpr wchar_t kMemInfoFormat[] = L"Phys(%d/%d MB), PageFile(%d/%d MB)\r\n";
constexpr wchar_t kTrimmed[] = L"QK_Log::IsNeedProcessMemorySize[1] ,MemInfo[%s]";
constexpr DWORD kSettleMs = 200;
constexpr int kMemInfoUnits = 200;

// Whole megabytes, truncated to 32 bits.
unsigned int Megabytes(SIZE_T bytes) { return static_cast<unsigned int>(bytes >> 20); }

}  // namespace

extern "C" QK_API int IsNeedProcessMemorySize(int force, unsigned int thresholdMB) {
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  unsigned int availPhys = Megabytes(status.dwAvailPhys);
  unsigned int totalPhys = Megabytes(status.dwTotalPhys);
  unsigned int availPageFile = Megabytes(status.dwAvailPageFile);
  unsigned int totalPageFile = Megabytes(status.dwTotalPageFile);

  if (availPhys >= thresholdMB && force == 0) return 0;

  SetProcessWorkingSetSize(GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1));
  Sleep(kSettleMs);

  // At most four 10-digit figures: well within the buffer.
  wchar_t memInfo[kMemInfoUnits];
  wsprintfW(memInfo, kMemInfoFormat, availPhys, totalPhys, availPageFile, totalPageFile);
  QKLogEx(AsUtf16(kTrimmed), memInfo);
  return 1;
}
