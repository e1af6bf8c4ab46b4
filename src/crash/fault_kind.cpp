/*
 * Gives each FaultKind the short name that fault log records use.
 */
#include "crash/fault_kind.h"

const char* FaultKindText(FaultKind kind) {
  switch (kind) {
    case FaultKind::kException: return "exception";
    case FaultKind::kStackOverflow: return "stack overflow";
    case FaultKind::kAbort: return "abort";
    case FaultKind::kPureCall: return "pure virtual call";
    case FaultKind::kInvalidParameter: return "invalid parameter";
  }
  // Reached only by a value outside the enumerators.
  return "exception";
}
