// The debug output channel: text and images handed to an optional tracing
// library, "DbgOut.Dll" in the user's temporary folder, through its entry
// point "DbgOutProc". Resolved once, at the first call of any export; the
// library is freed when this one is unloaded.
#include <windows.h>

#include <cwchar>

#include "base/proc_address.h"
#include "base/surrogate_cut.h"
#include "base/text_convert.h"
#include "base/wide_string.h"
#include "qk_log.h"

namespace {

using TraceEntry = INT_PTR(WINAPI*)(UINT_PTR command, UINT_PTR first, UINT_PTR second,
                                    UINT_PTR third, UINT_PTR fourth);

constexpr UINT_PTR kCommandText = 1;
constexpr UINT_PTR kCommandImage = 3;

constexpr wchar_t kTraceLibraryName[] = L"DbgOut.Dll";
constexpr DWORD kTempPathLimit = 259;  // units GetTempPathW may fill
// The formatted line: text, "\r\n" and terminator.
constexpr size_t kLineUnits = 512;
constexpr size_t kLineEndUnits = 2;
constexpr size_t kTextUnits = kLineUnits - kLineEndUnits - 1;

// Owns the tracing library; frees it when this library is unloaded.
class TraceModule {
 public:
  TraceModule() : module_(Load()) {}
  ~TraceModule() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  TraceModule(const TraceModule&) = delete;
  TraceModule& operator=(const TraceModule&) = delete;

  HMODULE module() const { return module_; }

 private:
  static HMODULE Load() {
    // Room for the longest temporary folder and the library's name after it.
    wchar_t path[kTempPathLimit + 1 + sizeof kTraceLibraryName / sizeof(wchar_t)] = {};
    DWORD units = GetTempPathW(kTempPathLimit, path);
    if (units == 0 || units > kTempPathLimit) return nullptr;  // no folder, or it did not fit
    wcscat(path, kTraceLibraryName);
    return LoadLibraryW(path);
  }

  HMODULE module_;
};

TraceEntry ResolveEntry() {
  // Both steps happen once per process; a library that appears or goes later
  // is not noticed.
  static TraceModule trace;
  static const TraceEntry entry = ProcAddress<TraceEntry>(trace.module(), "DbgOutProc");
  return entry;
}

// Sends `text` and "\r\n" as 8-bit text on `channel`. Text that would not fit
// the line is cut at a whole character.
intptr_t SendText(TraceEntry entry, unsigned int channel, const wchar_t* text) {
  wchar_t line[kLineUnits];
  size_t units = text == nullptr ? 0 : CutUnits(text, wcsnlen(text, kTextUnits + 1), kTextUnits);
  wmemcpy(line, text == nullptr ? L"" : text, units);
  wcscpy(line + units, L"\r\n");

  char ansi[kConvertBytes];
  WideToAnsi(ansi, line, kConvertBytes);
  return entry(kCommandText, channel, reinterpret_cast<UINT_PTR>(ansi), 0, 0);
}

}  // namespace

extern "C" {

QK_API intptr_t QKOutput(const QKWChar* text) { return QKOutputEx(0, text); }

QK_API intptr_t QKOutputEx(unsigned int channel, const QKWChar* text) {
  TraceEntry entry = ResolveEntry();
  if (entry == nullptr) return 0;
  return SendText(entry, channel, AsWide(text));
}

QK_API intptr_t QKOutputImg(intptr_t first, intptr_t second) {
  TraceEntry entry = ResolveEntry();
  if (entry == nullptr) return 0;
  return entry(kCommandImage, static_cast<UINT_PTR>(first), static_cast<UINT_PTR>(second), 0, 0);
}

}  // extern "C"
