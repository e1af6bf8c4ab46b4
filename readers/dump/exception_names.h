// What a dump's exception is called: the code's name and what its flags or
// parameters add, for the system that wrote the dump (a Windows exception
// code, a Linux signal with its si_code, a macOS Mach exception with its
// code), and the crash type as Breakpad's minidump_stackwalk and
// rust-minidump's minidump-stackwalk give it ("EXCEPTION_ACCESS_VIOLATION_WRITE",
// "FAST_FAIL_FATAL_APP_EXIT", "SIGSEGV / SEGV_MAPERR",
// "EXC_BAD_ACCESS / KERN_INVALID_ADDRESS").
//
// The names are this reader's own, fuller than the table the DLL's fault
// report uses (format/exception_codes.h), whose texts must not change.
#pragma once

#include <cstdint>
#include <string>

#include "readers/dump/minidump.h"

// The system family a dump comes from, by its system info's platform id.
enum class DumpOs { kWindows, kLinux, kMac, kOther };

// Windows when the dump has no system info: the writers this reader is for
// always store one, and a Windows code is the likelier guess.
DumpOs DumpOsOf(const minidump::Minidump& dump);

struct ExceptionNaming {
  std::string name;       // "EXCEPTION_ACCESS_VIOLATION", "SIGSEGV", "EXC_BAD_ACCESS"; empty when unknown
  std::string code;       // "0xc0000005", "signal 11", "0x1"
  std::string detail;     // "FAST_FAIL_FATAL_APP_EXIT", "SEGV_MAPERR", "KERN_INVALID_ADDRESS"; may be empty
  std::string crashType;  // minidump_stackwalk's name of the crash; the code in hex when unknown
};

ExceptionNaming NameException(const minidump::Exception& exception, DumpOs os, uint16_t processorArchitecture);

// The name of a Windows exception code or NTSTATUS, as Breakpad names it;
// null when the table lacks it.
const char* WindowsExceptionName(uint32_t code);
// "FAST_FAIL_STACK_COOKIE_CHECK_FAILURE" for 2, ...; null when unknown.
const char* FastFailName(uint64_t code);
