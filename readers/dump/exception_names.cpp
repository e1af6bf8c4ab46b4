/*
 * Turns a dump's exception record into display text: a code string, a name, a detail and a
 * combined crash type. DumpOsOf picks the system from the dump's platform id, and NameException
 * hands the record to the Windows, Linux or Mac namer, which fills the ExceptionNaming it is
 * given. Names come from fixed tables, searched by code with Lookup or indexed by position with
 * At. Both give nullptr for unknown values, so callers fall back to hex text.
 */
#include "readers/dump/exception_names.h"

#include <cstdio>

namespace {

// One row of a code-to-name table; Lookup searches rows linearly, so the codes need be neither
// sorted nor dense.
struct CodeName {
  uint32_t code;
  const char* name;
};

// Windows exception codes under the names Breakpad's minidump_stackwalk gives
// them (its own spelling where it differs from the system's, as for
// 0xC000008C and 0xE06D7363), then further NTSTATUS codes a process ends
// with, under their ntstatus.h names.
constexpr CodeName kWindowsCodes[] = {
    {0x0517A7ED, "Simulated Exception"},  // Breakpad's client, for a dump without a crash
    {0x40000015, "STATUS_FATAL_APP_EXIT"},  // abort() in the C runtime
    {0x4000001F, "STATUS_WX86_BREAKPOINT"},
    {0x40010004, "DBG_TERMINATE_PROCESS"},
    {0x40010005, "DBG_CONTROL_C"},
    {0x40010006, "DBG_PRINTEXCEPTION_C"},
    {0x40010008, "DBG_CONTROL_BREAK"},
    {0x80000001, "EXCEPTION_GUARD_PAGE"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0x80000004, "EXCEPTION_SINGLE_STEP"},
    {0x80000029, "STATUS_UNWIND_CONSOLIDATE"},
    {0xC0000002, "STATUS_NOT_IMPLEMENTED"},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE"},
    {0xC000000D, "STATUS_INVALID_PARAMETER"},
    {0xC0000017, "STATUS_NO_MEMORY"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000022, "STATUS_ACCESS_DENIED"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
    {0xC0000028, "STATUS_BAD_STACK"},
    {0xC0000029, "STATUS_INVALID_UNWIND_TARGET"},
    {0xC000004B, "STATUS_THREAD_IS_TERMINATING"},
    {0xC000007B, "STATUS_INVALID_IMAGE_FORMAT"},
    {0xC000008C, "EXCEPTION_BOUNDS_EXCEEDED"},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC000009A, "STATUS_INSUFFICIENT_RESOURCES"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
    {0xC00000FF, "EXCEPTION_BAD_FUNCTION_TABLE"},
    {0xC000012D, "STATUS_COMMITMENT_LIMIT"},
    {0xC0000135, "STATUS_DLL_NOT_FOUND"},
    {0xC0000138, "STATUS_ORDINAL_NOT_FOUND"},
    {0xC0000139, "STATUS_ENTRYPOINT_NOT_FOUND"},
    {0xC000013A, "STATUS_CONTROL_C_EXIT"},
    {0xC0000142, "STATUS_DLL_INIT_FAILED"},
    {0xC000014A, "STATUS_ILLEGAL_FLOAT_CONTEXT"},
    {0xC0000194, "EXCEPTION_POSSIBLE_DEADLOCK"},
    {0xC00002B4, "STATUS_FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5, "STATUS_FLOAT_MULTIPLE_TRAPS"},
    {0xC0000374, "EXCEPTION_HEAP_CORRUPTION"},
    {0xC0000409, "EXCEPTION_STACK_BUFFER_OVERRUN"},  // also every __fastfail
    {0xC0000417, "STATUS_INVALID_CRUNTIME_PARAMETER"},
    {0xC0000420, "STATUS_ASSERTION_FAILURE"},
    {0xC0000602, "STATUS_FAIL_FAST_EXCEPTION"},
    {0xE0000008, "Out of Memory"},  // Breakpad's client, for a failed allocation
    {0xE06D7363, "Unhandled C++ Exception"},  // an MSVC throw nobody caught
};

// __fastfail codes (winnt.h): parameter 0 of 0xC0000409.
const char* const kFastFail[] = {
    "FAST_FAIL_LEGACY_GS_VIOLATION", "FAST_FAIL_VTGUARD_CHECK_FAILURE",
    "FAST_FAIL_STACK_COOKIE_CHECK_FAILURE", "FAST_FAIL_CORRUPT_LIST_ENTRY",
    "FAST_FAIL_INCORRECT_STACK", "FAST_FAIL_INVALID_ARG",
    "FAST_FAIL_GS_COOKIE_INIT", "FAST_FAIL_FATAL_APP_EXIT",
    "FAST_FAIL_RANGE_CHECK_FAILURE", "FAST_FAIL_UNSAFE_REGISTRY_ACCESS",
    "FAST_FAIL_GUARD_ICALL_CHECK_FAILURE", "FAST_FAIL_GUARD_WRITE_CHECK_FAILURE",
    "FAST_FAIL_INVALID_FIBER_SWITCH", "FAST_FAIL_INVALID_SET_OF_CONTEXT",
    "FAST_FAIL_INVALID_REFERENCE_COUNT", nullptr, nullptr, nullptr,
    "FAST_FAIL_INVALID_JUMP_BUFFER", "FAST_FAIL_MRDATA_MODIFIED",
    "FAST_FAIL_CERTIFICATION_FAILURE", "FAST_FAIL_INVALID_EXCEPTION_CHAIN",
    "FAST_FAIL_CRYPTO_LIBRARY", "FAST_FAIL_INVALID_CALL_IN_DLL_CALLOUT",
    "FAST_FAIL_INVALID_IMAGE_BASE", "FAST_FAIL_DLOAD_PROTECTION_FAILURE",
    "FAST_FAIL_UNSAFE_EXTENSION_CALL", "FAST_FAIL_DEPRECATED_SERVICE_INVOKED",
    "FAST_FAIL_INVALID_BUFFER_ACCESS", "FAST_FAIL_INVALID_BALANCED_TREE",
    "FAST_FAIL_INVALID_NEXT_THREAD", "FAST_FAIL_GUARD_ICALL_CHECK_SUPPRESSED",
    "FAST_FAIL_APCS_DISABLED", "FAST_FAIL_INVALID_IDLE_STATE",
    "FAST_FAIL_MRDATA_PROTECTION_FAILURE", "FAST_FAIL_UNEXPECTED_HEAP_EXCEPTION",
    "FAST_FAIL_INVALID_LOCK_STATE", "FAST_FAIL_GUARD_JUMPTABLE",
    "FAST_FAIL_INVALID_LONGJUMP_TARGET", "FAST_FAIL_INVALID_DISPATCH_CONTEXT",
    "FAST_FAIL_INVALID_THREAD", "FAST_FAIL_INVALID_SYSCALL_NUMBER",
    "FAST_FAIL_INVALID_FILE_OPERATION", "FAST_FAIL_LPAC_ACCESS_DENIED",
    "FAST_FAIL_GUARD_SS_FAILURE", "FAST_FAIL_LOADER_CONTINUITY_FAILURE",
    "FAST_FAIL_GUARD_EXPORT_SUPPRESSION_FAILURE", "FAST_FAIL_INVALID_CONTROL_STACK",
    "FAST_FAIL_SET_CONTEXT_DENIED", "FAST_FAIL_INVALID_IAT",
    "FAST_FAIL_HEAP_METADATA_CORRUPTION", "FAST_FAIL_PAYLOAD_RESTRICTION_VIOLATION",
    "FAST_FAIL_LOW_LABEL_ACCESS_DENIED", "FAST_FAIL_ENCLAVE_CALL_FAILURE",
    "FAST_FAIL_UNHANDLED_LSS_EXCEPTON", "FAST_FAIL_ADMINLESS_ACCESS_DENIED",
    "FAST_FAIL_UNEXPECTED_CALL", "FAST_FAIL_CONTROL_INVALID_RETURN_ADDRESS",
    "FAST_FAIL_UNEXPECTED_HOST_BEHAVIOR", "FAST_FAIL_FLAGS_CORRUPTION",
    "FAST_FAIL_VEH_CORRUPTION", "FAST_FAIL_ETW_CORRUPTION",
    "FAST_FAIL_RIO_ABORT", "FAST_FAIL_INVALID_PFN",
    "FAST_FAIL_GUARD_ICALL_CHECK_FAILURE_XFG", "FAST_FAIL_CAST_GUARD",
    "FAST_FAIL_HOST_VISIBILITY_CHANGE", "FAST_FAIL_KERNEL_CET_SHADOW_STACK_ASSIST",
    "FAST_FAIL_PATCH_CALLBACK_FAILED", "FAST_FAIL_NTDLL_PATCH_FAILED",
    "FAST_FAIL_INVALID_FLS_DATA",
};

// Linux signal numbers (x86 and x86-64 numbering), 1 to 31.
const char* const kSignals[] = {
    nullptr,   "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",    "SIGTRAP", "SIGABRT", "SIGBUS",
    "SIGFPE",  "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",   "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGSTKFLT", "SIGCHLD", "SIGCONT", "SIGSTOP", "SIGTSTP",   "SIGTTIN", "SIGTTOU", "SIGURG",
    "SIGXCPU", "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH",  "SIGIO",   "SIGPWR",  "SIGSYS",
};
// NameLinux compares against this before indexing kSignals, since as an index it lies far past
// that table's 32 entries.
constexpr uint32_t kDumpRequested = 0xFFFFFFFF;  // Breakpad's Linux client, without a crash

// si_code of the fault signals; index = si_code, from 1.
const char* const kSegvCodes[] = {nullptr, "SEGV_MAPERR", "SEGV_ACCERR", "SEGV_BNDERR", "SEGV_PKUERR"};
// Like kSegvCodes, index 0 is empty and At gives nullptr past the end, so si_code 6 for SIGBUS
// names nothing.
const char* const kBusCodes[] = {nullptr, "BUS_ADRALN", "BUS_ADRERR", "BUS_OBJERR", "BUS_MCEERR_AR",
                                 "BUS_MCEERR_AO"};
const char* const kIllCodes[] = {nullptr,       "ILL_ILLOPC", "ILL_ILLOPN", "ILL_ILLADR", "ILL_ILLTRP",
                                 "ILL_PRVOPC",  "ILL_PRVREG", "ILL_COPROC", "ILL_BADSTK"};
const char* const kFpeCodes[] = {nullptr,      "FPE_INTDIV", "FPE_INTOVF", "FPE_FLTDIV", "FPE_FLTOVF",
                                 "FPE_FLTUND", "FPE_FLTRES", "FPE_FLTINV", "FPE_FLTSUB"};

// Mach exception types, 1 to 12, and the codes of the x86 ones.
const char* const kMachExceptions[] = {
    nullptr,         "EXC_BAD_ACCESS", "EXC_BAD_INSTRUCTION", "EXC_ARITHMETIC", "EXC_EMULATION",
    "EXC_SOFTWARE",  "EXC_BREAKPOINT", "EXC_SYSCALL",         "EXC_MACH_SYSCALL", "EXC_RPC_ALERT",
    "EXC_CRASH",     "EXC_RESOURCE",   "EXC_GUARD",
};
// NameMac checks this before indexing kMachExceptions, as it lies far past that table's 13
// entries.
constexpr uint32_t kMacSimulated = 0x43507378;  // Breakpad's client, without a crash
// Looked up on the flags for type 1 (EXC_BAD_ACCESS) on every architecture, unlike the x86 tables
// below.
const CodeName kMacBadAccess[] = {{1, "KERN_INVALID_ADDRESS"}, {2, "KERN_PROTECTION_FAILURE"},
                                  {8, "KERN_NO_ACCESS"},       {9, "KERN_MEMORY_FAILURE"},
                                  {10, "KERN_MEMORY_ERROR"},   {13, "EXC_I386_GPFLT"},
                                  {50, "KERN_CODESIGN_ERROR"}};
const CodeName kMacX86Arithmetic[] = {{1, "EXC_I386_DIV"},   {2, "EXC_I386_INTO"},  {3, "EXC_I386_NOEXT"},
                                      {4, "EXC_I386_EXTOVR"}, {5, "EXC_I386_EXTERR"}, {6, "EXC_I386_EMERR"},
                                      {7, "EXC_I386_BOUND"}, {8, "EXC_I386_SSEEXTERR"}};
const CodeName kMacX86Instruction[] = {{1, "EXC_I386_INVOP"}, {13, "EXC_I386_GPFLT"}};
const CodeName kMacX86Breakpoint[] = {{1, "EXC_I386_SGL"}, {2, "EXC_I386_BPT"}};
// The EXC_SOFTWARE codes, looked up for type 5 on any architecture.
const CodeName kMacSoftware[] = {{0x00010002, "SIGABRT"}, {0xDEADC0DE, "UNCAUGHT_NS_EXCEPTION"}};

template <size_t N>
const char* Lookup(const CodeName (&table)[N], uint64_t code) {
  // Returns the first matching row; no table here has a row with code 0, so 0 always gives
  // nullptr.
  for (const CodeName& entry : table)
    if (entry.code == code) return entry.name;
  return nullptr;
}

template <size_t N>
const char* At(const char* const (&table)[N], uint64_t index) {
  // Out-of-range indices and the tables' null slots both give nullptr, as for FastFailName(15) or
  // index 0 of kSignals.
  return index < N ? table[index] : nullptr;
}

std::string Hex(uint64_t value, int digits = 0) {
  char text[24];
  // A width of 0 prints the shortest form, 0x5, and a width of 8 zero-pads, 0x00000005. The 24
  // bytes hold "0x", up to 16 digits and the terminator.
  std::snprintf(text, sizeof text, "0x%0*llx", digits, static_cast<unsigned long long>(value));
  return text;
}

// Fills the Windows naming. The code is eight hex digits and the name comes from kWindowsCodes if
// listed. The crash type starts from that name, or from short hex, and parameter details may
// extend or replace it.
void NameWindows(const minidump::Exception& exception, ExceptionNaming* naming) {
  constexpr uint32_t kAccessViolation = 0xC0000005, kInPageError = 0xC0000006, kStackBufferOverrun = 0xC0000409;
  const std::vector<uint64_t>& parameters = exception.parameters;
  naming->code = Hex(exception.code, 8);
  if (const char* name = WindowsExceptionName(exception.code)) naming->name = name;
  // An unlisted code such as 0x1234 leaves name empty and gives the crash type 0x1234.
  naming->crashType = naming->name.empty() ? Hex(exception.code) : naming->name;
  // One parameter is enough here. A parameter 0 outside 0, 1 and 8 leaves the crash type without a
  // suffix.
  if ((exception.code == kAccessViolation || exception.code == kInPageError) && !parameters.empty()) {
    switch (parameters[0]) {
      // EXCEPTION_ACCESS_VIOLATION with parameter 0 equal to 1 becomes
      // EXCEPTION_ACCESS_VIOLATION_WRITE.
      case 0: naming->crashType += "_READ"; break;
      case 1: naming->crashType += "_WRITE"; break;
      case 8: naming->crashType += "_EXEC"; break;
      default: break;
    }
    // An in-page error's third parameter is the status that failed the read.
    if (exception.code == kInPageError && parameters.size() >= 3) {
      // The status is looked up in the same Windows table and an unlisted one shows as eight hex
      // digits. For example, parameter 0 = 0 and parameter 2 = 0xC000009A give
      // EXCEPTION_IN_PAGE_ERROR_READ / STATUS_INSUFFICIENT_RESOURCES.
      const char* cause = WindowsExceptionName(static_cast<uint32_t>(parameters[2]));
      naming->detail = cause != nullptr ? cause : Hex(parameters[2], 8);
      naming->crashType += " / " + naming->detail;
    }
  } else if (exception.code == kStackBufferOverrun && !parameters.empty()) {
    // Parameter 0 is taken as the fast-fail code. A known code replaces the crash type outright.
    // An unknown or null-slot code keeps the generic name and only sets the detail to its decimal
    // number, for example "fast fail code 15".
    const char* fastFail = FastFailName(parameters[0]);
    naming->detail = fastFail != nullptr ? fastFail : "fast fail code " + std::to_string(parameters[0]);
    if (fastFail != nullptr) naming->crashType = fastFail;
  }
}

// Fills the Linux naming from a signal number: the code text is decimal (signal 11), the name
// comes from kSignals and the detail from si_code.
void NameLinux(const minidump::Exception& exception, ExceptionNaming* naming) {
  naming->code = "signal " + std::to_string(exception.code);
  if (exception.code == kDumpRequested) {
    naming->name = naming->crashType = "DUMP_REQUESTED";
    // The requested-dump marker shows as 0xffffffff instead of the "signal 4294967295" set above,
    // and it gets no detail.
    naming->code = Hex(exception.code);
    return;
  }
  const char* name = At(kSignals, exception.code);
  // Signal 0 and any number past 31 have no name, so the crash type is the hex code and name and
  // detail stay empty.
  if (name == nullptr) {
    naming->crashType = Hex(exception.code);
    return;
  }
  naming->name = name;
  // The flags hold si_code; SI_USER and SI_KERNEL say who sent it.
  const char* detail = nullptr;
  // A negative si_code matches neither case below and reaches At as a huge unsigned index, so it
  // names nothing.
  int32_t siCode = static_cast<int32_t>(exception.flags);
  // 0 and 0x80 are tested first, so for any signal they win over the per-signal tables.
  if (siCode == 0) detail = "SI_USER";
  else if (siCode == 0x80) detail = "SI_KERNEL";
  else if (naming->name == "SIGSEGV") detail = At(kSegvCodes, exception.flags);
  else if (naming->name == "SIGBUS") detail = At(kBusCodes, exception.flags);
  else if (naming->name == "SIGILL") detail = At(kIllCodes, exception.flags);
  else if (naming->name == "SIGFPE") detail = At(kFpeCodes, exception.flags);
  if (detail != nullptr) naming->detail = detail;
  // For example, SIGSEGV with si_code 1 gives SIGSEGV / SEGV_MAPERR; with no detail the crash type
  // is the name alone.
  naming->crashType = naming->detail.empty() ? naming->name : naming->name + " / " + naming->detail;
}

// Fills the Mac naming: the code is the Mach exception type in hex and the flags hold its code,
// which is looked up in per-type tables, some of them only on x86.
void NameMac(const minidump::Exception& exception, uint16_t architecture, ExceptionNaming* naming) {
  naming->code = Hex(exception.code);
  if (exception.code == kMacSimulated) {
    naming->name = naming->crashType = "Simulated Exception";
    return;
  }
  const char* name = At(kMachExceptions, exception.code);
  if (name == nullptr) {
    naming->crashType = Hex(exception.code);
    return;
  }
  naming->name = name;
  // The flags hold the exception's code; the x86 ones are read for x86 and x86-64 dumps.
  bool x86 = architecture == 0 || architecture == 9;
  const char* detail = nullptr;
  // Types 4 and 7 to 12, the x86-only types on other architectures, and unlisted codes all fall
  // back to the flags in hex below, so on this path the crash type always has a detail part.
  switch (exception.code) {
    // For example, type 1 with flags 1 gives EXC_BAD_ACCESS / KERN_INVALID_ADDRESS.
    case 1: detail = Lookup(kMacBadAccess, exception.flags); break;
    case 2: detail = x86 ? Lookup(kMacX86Instruction, exception.flags) : nullptr; break;
    case 3: detail = x86 ? Lookup(kMacX86Arithmetic, exception.flags) : nullptr; break;
    case 5: detail = Lookup(kMacSoftware, exception.flags); break;
    case 6: detail = x86 ? Lookup(kMacX86Breakpoint, exception.flags) : nullptr; break;
    default: break;
  }
  // For example, type 2 on a non-x86 dump with flags 1 gives EXC_BAD_INSTRUCTION / 0x00000001.
  naming->detail = detail != nullptr ? detail : Hex(exception.flags, 8);
  naming->crashType = naming->name + " / " + naming->detail;
}

}  // namespace

// A dump without system information is treated as Windows; platform ids outside the listed ones
// give kOther.
DumpOs DumpOsOf(const minidump::Minidump& dump) {
  if (!dump.system) return DumpOs::kWindows;
  switch (dump.system->platformId) {
    case 0: case 1: case 2: return DumpOs::kWindows;
    case 0x8101: case 0x8102: return DumpOs::kMac;      // macOS, iOS
    case 0x8201: case 0x8203: return DumpOs::kLinux;    // Linux, Android
    default: return DumpOs::kOther;
  }
}

// nullptr for any code not in kWindowsCodes; NameWindows also uses this for an in-page error's
// status.
const char* WindowsExceptionName(uint32_t code) { return Lookup(kWindowsCodes, code); }

// nullptr past the table's end and for its empty slots.
const char* FastFailName(uint64_t code) { return At(kFastFail, code); }

// processorArchitecture matters only for Mac dumps, where it selects the x86 code tables.
ExceptionNaming NameException(const minidump::Exception& exception, DumpOs os, uint16_t processorArchitecture) {
  ExceptionNaming naming;
  switch (os) {
    case DumpOs::kWindows: NameWindows(exception, &naming); break;
    case DumpOs::kLinux: NameLinux(exception, &naming); break;
    case DumpOs::kMac: NameMac(exception, processorArchitecture, &naming); break;
    // Other systems get hex only: the code zero-padded to eight digits, the crash type short, and
    // no name or detail.
    case DumpOs::kOther:
      naming.code = Hex(exception.code, 8);
      naming.crashType = Hex(exception.code);
      break;
  }
  return naming;
}
