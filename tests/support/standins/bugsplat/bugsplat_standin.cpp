// BugSplat64.dll of the tests and the demo: a MiniDmpSender with the members
// the bridge calls. Every call is recorded, arguments included, as one line
// of tab-separated UTF-8 fields appended to "BugSplat64.calls.txt" beside this
// DLL (a null string is written as "(null)"):
//
//   attach                                  the DLL was loaded
//   ctor <database> <product> <version> <fourth> <flags>
//   dtor
//   setDefaultUserEmail <mail>
//   setCallback <0|1>                       1: a non-null callback
//   enableFullMemoryDumpAndExit <0|1>
//   createReport
//   count <answer> <count|->                the count request 0x100
//   path <number> <answer> <path>           one path request 0x1101
//
// createReport drives the callback protocol the way the client does: the
// count request, then a path request for each number from 1 to the count,
// freeing every block it receives. Built with STANDIN_LACKS_CREATE_REPORT,
// createReport is not exported.
#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <initializer_list>
#include <string>

#include "crash_client/client_abi.h"

#define STANDIN_EXPORT __declspec(dllexport)
#ifdef STANDIN_LACKS_CREATE_REPORT
#define STANDIN_CREATE_REPORT_EXPORT
#else
#define STANDIN_CREATE_REPORT_EXPORT __declspec(dllexport)
#endif

using SenderCallback = bool (*)(unsigned int code, void* value1, void* value2);

class MiniDmpSender {
 public:
  STANDIN_EXPORT MiniDmpSender(const unsigned short* database, const unsigned short* product,
                               const unsigned short* version, const unsigned short* fourth,
                               unsigned long flags);
  STANDIN_EXPORT virtual ~MiniDmpSender();
  STANDIN_EXPORT void setDefaultUserEmail(const unsigned short* mail);
  STANDIN_EXPORT void setCallback(SenderCallback callback);
  STANDIN_EXPORT bool enableFullMemoryDumpAndExit(bool enable);
  STANDIN_CREATE_REPORT_EXPORT void createReport();

  SenderCallback callback() const { return callback_; }

 private:
  SenderCallback callback_ = nullptr;
};

static_assert(sizeof(MiniDmpSender) <= kClientObjectBytes, "the bridge's room for the object");
static_assert(alignof(MiniDmpSender) <= kClientObjectAlign, "the bridge's alignment");

namespace {

wchar_t g_recordPath[MAX_PATH * 4];
MiniDmpSender* g_live = nullptr;

std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return "(null)";
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return "";
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
  out.pop_back();
  return out;
}

std::string Utf8(const unsigned short* text) {
  return Utf8(reinterpret_cast<const wchar_t*>(text));
}

// One line per event, appended with kernel32 only so that DllMain may record.
void Record(std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) line += (line.empty() ? "" : "\t") + field;
  line += "\n";
  HANDLE file = CreateFileW(g_recordPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

const char* Flag(bool value) { return value ? "1" : "0"; }

}  // namespace

MiniDmpSender::MiniDmpSender(const unsigned short* database, const unsigned short* product,
                             const unsigned short* version, const unsigned short* fourth,
                             unsigned long flags) {
  Record({"ctor", Utf8(database), Utf8(product), Utf8(version), Utf8(fourth),
          std::to_string(flags)});
  g_live = this;
}

MiniDmpSender::~MiniDmpSender() {
  Record({"dtor"});
  if (g_live == this) g_live = nullptr;
}

void MiniDmpSender::setDefaultUserEmail(const unsigned short* mail) {
  Record({"setDefaultUserEmail", Utf8(mail)});
}

void MiniDmpSender::setCallback(SenderCallback callback) {
  callback_ = callback;
  Record({"setCallback", Flag(callback != nullptr)});
}

bool MiniDmpSender::enableFullMemoryDumpAndExit(bool enable) {
  Record({"enableFullMemoryDumpAndExit", Flag(enable)});
  return true;
}

void MiniDmpSender::createReport() {
  Record({"createReport"});
  if (callback_ == nullptr) return;
  uint32_t count = 0;
  bool counted = callback_(kClientCountRequest, &count, nullptr);
  Record({"count", Flag(counted), counted ? std::to_string(count) : "-"});
  if (!counted) return;
  for (uint32_t number = 1; number <= count; ++number) {
    HGLOBAL block = nullptr;
    bool answered = callback_(kClientPathRequest, &block,
                              reinterpret_cast<void*>(static_cast<uintptr_t>(number)));
    std::wstring path;
    if (block != nullptr) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(block))) {
        path.assign(text, wcsnlen(text, GlobalSize(block) / sizeof(wchar_t)));
        GlobalUnlock(block);
      }
      GlobalFree(block);
    }
    Record({"path", std::to_string(number), Flag(answered), Utf8(path.c_str())});
  }
}

// The callback the live sender was given, for tests that drive the protocol
// with requests of their own; null when there is no sender.
extern "C" STANDIN_EXPORT SenderCallback StandInRegisteredCallback() {
  return g_live != nullptr ? g_live->callback() : nullptr;
}

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    DWORD length = GetModuleFileNameW(instance, g_recordPath, MAX_PATH * 3);
    wchar_t* separator = wcsrchr(g_recordPath, L'\\');
    if (length == 0 || separator == nullptr) return FALSE;
    wcscpy(separator + 1, L"BugSplat64.calls.txt");
    Record({"attach"});
  }
  return TRUE;
}
