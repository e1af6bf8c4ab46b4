/*
 * Checks two table-driven mappings. First, how NameException turns an exception's code, flags and
 * parameters on one kind of system into a name, a detail and a crash type. Second, how DumpOsOf
 * picks the kind of system from a dump's platform id, and how OsName writes that id out. Each row
 * runs through the same loop, and the failing row is identified by its trace.
 */
#include "readers/dump/exception_names.h"

#include <gtest/gtest.h>

#include "readers/dump/system_text.h"

namespace {

// One expected naming. The crash type is not always the name joined with the detail: an access
// violation with an empty detail still gets a _WRITE or _EXEC suffix from its first parameter. A
// code with no name, such as 0x12345678 or Linux signal 99, gets an empty name, and its crash type
// is the code in hex ("0x63").
struct NamingCase {
  DumpOs os;
  uint32_t code;
  // On Linux this holds the si_code, and on macOS the sub-code: 1 under EXC_BAD_ACCESS names
  // KERN_INVALID_ADDRESS.
  uint32_t flags;
  // On Windows this is the exception information. For 0xC0000005 the first value gives the access
  // kind (1 write, 8 execute). For 0xC0000409 it is the fast fail code, and a code the table
  // lacks, such as 16, yields "fast fail code 16".
  std::vector<uint64_t> parameters;
  // Empty when the code has no name on that system.
  const char* name;
  // Empty when there is nothing to add, and then the crash type has no " / " part.
  const char* detail;
  const char* crashType;  // as Breakpad's minidump_stackwalk names the crash
};

// Windows codes (the crash types of Breakpad's minidump_processor.cc and
// ntstatus.h's names), Linux signals with si_code, macOS Mach exceptions.
const NamingCase kCases[] = {
    {DumpOs::kWindows, 0xC0000005, 0, {1, 0x10}, "EXCEPTION_ACCESS_VIOLATION", "", "EXCEPTION_ACCESS_VIOLATION_WRITE"},
    {DumpOs::kWindows, 0xC0000005, 0, {8, 0x10}, "EXCEPTION_ACCESS_VIOLATION", "", "EXCEPTION_ACCESS_VIOLATION_EXEC"},
    {DumpOs::kWindows, 0xC0000005, 0, {}, "EXCEPTION_ACCESS_VIOLATION", "", "EXCEPTION_ACCESS_VIOLATION"},
    {DumpOs::kWindows, 0xC0000006, 0, {0, 0x10, 0xC000009C}, "EXCEPTION_IN_PAGE_ERROR", "0xc000009c",
     "EXCEPTION_IN_PAGE_ERROR_READ / 0xc000009c"},
    {DumpOs::kWindows, 0xC0000409, 0, {7}, "EXCEPTION_STACK_BUFFER_OVERRUN", "FAST_FAIL_FATAL_APP_EXIT",
     "FAST_FAIL_FATAL_APP_EXIT"},
    {DumpOs::kWindows, 0xC0000409, 0, {2}, "EXCEPTION_STACK_BUFFER_OVERRUN", "FAST_FAIL_STACK_COOKIE_CHECK_FAILURE",
     "FAST_FAIL_STACK_COOKIE_CHECK_FAILURE"},
    {DumpOs::kWindows, 0xC0000409, 0, {70}, "EXCEPTION_STACK_BUFFER_OVERRUN", "FAST_FAIL_INVALID_FLS_DATA",
     "FAST_FAIL_INVALID_FLS_DATA"},
    {DumpOs::kWindows, 0xC0000409, 0, {16}, "EXCEPTION_STACK_BUFFER_OVERRUN", "fast fail code 16",
     "EXCEPTION_STACK_BUFFER_OVERRUN"},  // a gap in the table
    {DumpOs::kWindows, 0xC0000409, 0, {}, "EXCEPTION_STACK_BUFFER_OVERRUN", "", "EXCEPTION_STACK_BUFFER_OVERRUN"},
    {DumpOs::kWindows, 0xC000000D, 0, {}, "STATUS_INVALID_PARAMETER", "", "STATUS_INVALID_PARAMETER"},
    {DumpOs::kWindows, 0xC0000417, 0, {}, "STATUS_INVALID_CRUNTIME_PARAMETER", "", "STATUS_INVALID_CRUNTIME_PARAMETER"},
    {DumpOs::kWindows, 0xC0000374, 0, {}, "EXCEPTION_HEAP_CORRUPTION", "", "EXCEPTION_HEAP_CORRUPTION"},
    {DumpOs::kWindows, 0xE06D7363, 1, {0x19930520, 0, 0, 0}, "Unhandled C++ Exception", "", "Unhandled C++ Exception"},
    {DumpOs::kWindows, 0x40000015, 0, {}, "STATUS_FATAL_APP_EXIT", "", "STATUS_FATAL_APP_EXIT"},
    {DumpOs::kWindows, 0xC00000FD, 0, {}, "EXCEPTION_STACK_OVERFLOW", "", "EXCEPTION_STACK_OVERFLOW"},
    {DumpOs::kWindows, 0xC000008C, 0, {}, "EXCEPTION_BOUNDS_EXCEEDED", "", "EXCEPTION_BOUNDS_EXCEEDED"},
    {DumpOs::kWindows, 0x12345678, 0, {}, "", "", "0x12345678"},
    {DumpOs::kLinux, 11, 1, {}, "SIGSEGV", "SEGV_MAPERR", "SIGSEGV / SEGV_MAPERR"},
    {DumpOs::kLinux, 11, 0x80, {}, "SIGSEGV", "SI_KERNEL", "SIGSEGV / SI_KERNEL"},
    {DumpOs::kLinux, 6, 0xFFFFFFFA, {}, "SIGABRT", "", "SIGABRT"},  // SI_TKILL: raise()
    {DumpOs::kLinux, 8, 1, {}, "SIGFPE", "FPE_INTDIV", "SIGFPE / FPE_INTDIV"},
    {DumpOs::kLinux, 7, 2, {}, "SIGBUS", "BUS_ADRERR", "SIGBUS / BUS_ADRERR"},
    {DumpOs::kLinux, 0xFFFFFFFF, 0, {}, "DUMP_REQUESTED", "", "DUMP_REQUESTED"},
    {DumpOs::kLinux, 99, 0, {}, "", "", "0x63"},
    {DumpOs::kMac, 1, 1, {}, "EXC_BAD_ACCESS", "KERN_INVALID_ADDRESS", "EXC_BAD_ACCESS / KERN_INVALID_ADDRESS"},
    {DumpOs::kMac, 1, 13, {}, "EXC_BAD_ACCESS", "EXC_I386_GPFLT", "EXC_BAD_ACCESS / EXC_I386_GPFLT"},
    {DumpOs::kMac, 3, 1, {}, "EXC_ARITHMETIC", "EXC_I386_DIV", "EXC_ARITHMETIC / EXC_I386_DIV"},
    {DumpOs::kMac, 5, 0x00010002, {}, "EXC_SOFTWARE", "SIGABRT", "EXC_SOFTWARE / SIGABRT"},
    {DumpOs::kMac, 10, 7, {}, "EXC_CRASH", "0x00000007", "EXC_CRASH / 0x00000007"},
    {DumpOs::kOther, 11, 0, {}, "", "", "0xb"},
};

TEST(ExceptionNames, NamesAsBreakpadDoesForEachSystem) {
  for (const NamingCase& c : kCases) {
    // Traced by crash type, because several rows share a name.
    SCOPED_TRACE(c.crashType);
    // Only code, flags and parameters are set, so NameException must not depend on the other
    // fields.
    minidump::Exception exception;
    exception.code = c.code;
    exception.flags = c.flags;
    exception.parameters = c.parameters;
    ExceptionNaming naming = NameException(exception, c.os, 9);
    EXPECT_EQ(naming.name, c.name);
    EXPECT_EQ(naming.detail, c.detail);
    EXPECT_EQ(naming.crashType, c.crashType);
  }
}

// Platform ids are mapped to a system kind. Android's id counts as Linux, and Fuchsia's as other.
// An unlisted id falls to kOther, and OsName prints it in decimal, so 77 gives "platform 77".
TEST(ExceptionNames, SystemFromThePlatformId) {
  struct Platform {
    uint32_t id;
    DumpOs os;
    const char* name;
  };
  const Platform platforms[] = {
      {2, DumpOs::kWindows, "Windows NT"}, {0x8101, DumpOs::kMac, "Mac OS X"},   {0x8201, DumpOs::kLinux, "Linux"},
      {0x8203, DumpOs::kLinux, "Android"}, {0x8206, DumpOs::kOther, "Fuchsia"}, {77, DumpOs::kOther, "platform 77"},
  };
  for (const Platform& platform : platforms) {
    SCOPED_TRACE(platform.name);
    minidump::Minidump dump;
    // The system info must exist before the platform id is written through it.
    dump.system = minidump::SystemInfo();
    dump.system->platformId = platform.id;
    EXPECT_EQ(DumpOsOf(dump), platform.os);
    // OsName reads the system info itself, not the dump.
    EXPECT_EQ(OsName(*dump.system), platform.name);
  }
  // Without system info a dump is taken for Windows'.
  EXPECT_EQ(DumpOsOf(minidump::Minidump()), DumpOs::kWindows);
}

}  // namespace
