#include "crash/fault_files.h"

#include <dbghelp.h>

#include <cstring>
#include <cwchar>

#include "base/proc_address.h"
#include "format/exception_codes.h"

namespace {

using MiniDumpWriteDumpProc = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                            PMINIDUMP_EXCEPTION_INFORMATION,
                                            PMINIDUMP_USER_STREAM_INFORMATION,
                                            PMINIDUMP_CALLBACK_INFORMATION);

constexpr wchar_t kFaultFormat[] =
    L"Application Fault! \r\nPlease send the following two files to our support center:"
    L"\r\n%ls\r\n%ls";

// One append at a time: two threads that both seek to the end and write
// would put their lines over each other. A holder that never lets go (it
// faulted while appending) costs the others this wait, then they append.
volatile LONG g_appending = 0;
constexpr DWORD kAppendWaitMs = 2000;

}  // namespace

void WriteFaultDump(const wchar_t* dumpPath, EXCEPTION_POINTERS* pointers, DWORD threadId,
                    HMODULE debugHelp) {
  DeleteFileW(dumpPath);
  HANDLE file = CreateFileW(dumpPath, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  auto writeDump = ProcAddress<MiniDumpWriteDumpProc>(debugHelp, "MiniDumpWriteDump");
  if (writeDump != nullptr) {
    MINIDUMP_EXCEPTION_INFORMATION exception{threadId, pointers, TRUE};
    writeDump(GetCurrentProcess(), GetCurrentProcessId(), file, MiniDumpNormal,
              pointers != nullptr ? &exception : nullptr, nullptr, nullptr);
  }
  CloseHandle(file);
}

void AppendFaultReport(const wchar_t* reportPath, DWORD exceptionCode) {
  const ULONGLONG deadline = GetTickCount64() + kAppendWaitMs;
  while (InterlockedCompareExchange(&g_appending, 1, 0) != 0 && GetTickCount64() < deadline)
    Sleep(1);
  HANDLE file = CreateFileW(reportPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    SetFilePointer(file, 0, nullptr, FILE_END);
    const char* text = ExceptionCodeDescription(exceptionCode);
    DWORD written = 0;
    WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
    WriteFile(file, "\r\n", 2, &written, nullptr);
    CloseHandle(file);
  }
  InterlockedExchange(&g_appending, 0);
}

void FormatFaultMessage(wchar_t* message, size_t capacity, const wchar_t* reportPath,
                        const wchar_t* dumpPath) {
  if (capacity == 0) return;
  // _snwprintf leaves a cut text unterminated; the last unit is ours.
  _snwprintf(message, capacity - 1, kFaultFormat, reportPath, dumpPath);
  message[capacity - 1] = L'\0';
}
