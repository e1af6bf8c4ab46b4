// What the system hands an exception filter, for a fault that did not happen:
// an exception record with the given code and this thread's context.
#pragma once

#include <windows.h>

namespace qktest {

struct CapturedFault {
  explicit CapturedFault(DWORD code) {
    record.ExceptionCode = code;
    RtlCaptureContext(&context);
  }
  CapturedFault(const CapturedFault&) = delete;
  CapturedFault& operator=(const CapturedFault&) = delete;

  EXCEPTION_RECORD record{};
  CONTEXT context{};
  EXCEPTION_POINTERS pointers{&record, &context};
};

}  // namespace qktest
