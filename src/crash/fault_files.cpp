#include "crash/fault_files.h"

#include <dbghelp.h>

#include <cstring>
#include <cwchar>

#include "base/proc_address.h"

namespace {

using MiniDumpWriteDumpProc = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE,
                                            PMINIDUMP_EXCEPTION_INFORMATION,
                                            PMINIDUMP_USER_STREAM_INFORMATION,
                                            PMINIDUMP_CALLBACK_INFORMATION);

constexpr wchar_t kFaultFormat[] =
    L"Application Fault! \r\nPlease send the following two files to our support center:"
    L"\r\n%ls\r\n%ls";

struct CodeDescription {
  DWORD code;
  const char* text;
};

constexpr CodeDescription kDescriptions[] = {
    {0x80000002, "The thread tried to read or write data that is misaligned on hardware that "
                 "does not provide alignment. For example, 16-bit values must be aligned on "
                 "2-byte boundaries; 32-bit values on 4-byte boundaries, and so on. "},
    {0x80000003, "A breakpoint was encountered. "},
    {0x80000004, "A trace trap or other single-instruction mechanism signaled that one "
                 "instruction has been executed. "},
    {0xC0000005, "The thread tried to read from or write to a virtual address for which it "
                 "does not have the appropriate access. "},
    {0xC0000006, "The thread tried to access a page that was not present, and the system was "
                 "unable to load the page. For example, this exception might occur if a "
                 "network connection is lost while running a program over the network. "},
    {0xC000001D, "The thread tried to execute an invalid instruction. "},
    {0xC0000025, "The thread tried to continue execution after a noncontinuable exception "
                 "occurred. "},
    {0xC0000026, "An exception handler returned an invalid disposition to the exception "
                 "dispatcher. Programmers using a high-level language such as C should never "
                 "encounter this exception. "},
    {0xC000008C, "The thread tried to access an array element that is out of bounds and the "
                 "underlying hardware supports bounds checking. "},
    {0xC000008D, "One of the operands in a floating-point operation is denormal. A denormal "
                 "value is one that is too small to represent as a standard floating-point "
                 "value. "},
    {0xC000008E, "The thread tried to divide a floating-point value by a floating-point "
                 "divisor of zero. "},
    {0xC000008F, "The result of a floating-point operation cannot be represented exactly as a "
                 "decimal fraction. "},
    {0xC0000090, "This exception represents any floating-point exception not included in this "
                 "list. "},
    {0xC0000091, "The exponent of a floating-point operation is greater than the magnitude "
                 "allowed by the corresponding type. "},
    {0xC0000092, "The stack overflowed or underflowed as the result of a floating-point "
                 "operation. "},
    {0xC0000093, "The exponent of a floating-point operation is less than the magnitude "
                 "allowed by the corresponding type. "},
    {0xC0000094, "The thread tried to divide an integer value by an integer divisor of zero. "},
    {0xC0000095, "The result of an integer operation caused a carry out of the most "
                 "significant bit of the result. "},
    {0xC0000096, "The thread tried to execute an instruction whose operation is not allowed in "
                 "the current machine mode. "},
    {0xC00000FD, "The thread used up its stack."},
    {0xE06D7363, "C++ Exception !"},  // the code of the Microsoft runtime's C++ throw
};

constexpr char kUnknownCode[] = "Unknow code .";

}  // namespace

const char* ExceptionCodeDescription(DWORD exceptionCode) {
  for (const CodeDescription& entry : kDescriptions)
    if (entry.code == exceptionCode) return entry.text;
  return kUnknownCode;
}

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
  HANDLE file = CreateFileW(reportPath, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFilePointer(file, 0, nullptr, FILE_END);
  const char* text = ExceptionCodeDescription(exceptionCode);
  DWORD written = 0;
  WriteFile(file, text, static_cast<DWORD>(strlen(text)), &written, nullptr);
  WriteFile(file, "\r\n", 2, &written, nullptr);
  CloseHandle(file);
}

void FormatFaultMessage(wchar_t* message, size_t capacity, const wchar_t* reportPath,
                        const wchar_t* dumpPath) {
  if (capacity == 0) return;
  // _snwprintf leaves a cut text unterminated; the last unit is ours.
  _snwprintf(message, capacity - 1, kFaultFormat, reportPath, dumpPath);
  message[capacity - 1] = L'\0';
}
