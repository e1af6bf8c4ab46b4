// The ways a process dies that the fault handlers tell apart, and the
// exception codes the C runtime's faults are given, so that a dump reader
// sees them as the crash-reporting tools of the platform write them.
#pragma once

#include <cstdint>

enum class FaultKind {
  kException,         // a structured exception reached the unhandled-exception filter
  kStackOverflow,     // seen first by the vectored handler, on a spent stack
  kAbort,             // SIGABRT: abort(), std::terminate, a MinGW pure virtual call
  kPureCall,          // the C runtime's pure virtual call handler
  kInvalidParameter,  // the C runtime's invalid-parameter handler
};

// STATUS_FATAL_APP_EXIT: what abort, terminate and pure virtual calls are
// recorded as.
constexpr uint32_t kFatalAppExitCode = 0x40000015;
// STATUS_INVALID_CRUNTIME_PARAMETER.
constexpr uint32_t kInvalidCrtParameterCode = 0xC0000417;

// "stack overflow", "abort", ... ; "exception" for kException.
const char* FaultKindText(FaultKind kind);
