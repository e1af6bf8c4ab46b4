// Stand-in for the tracing library "DbgOut.Dll": its entry point "DbgOutProc"
// records every call, and two more exports let a test read the records back
// from the process that made the calls.
#pragma once

#include <cstdint>

struct DbgOutCall {
  uintptr_t command;
  uintptr_t args[4];
  // Command 1: the 8-bit text argument 2 pointed at (cut to fit, terminated).
  char text[8192];
  int textBytes;  // its length; -1 for other commands
};

// The number of calls so far.
using DbgOutCallCountFunction = int (*)();
// Copies call `index` into `call`; false when there is no such call.
using DbgOutCallAtFunction = bool (*)(int index, DbgOutCall* call);

// DbgOutProc returns kDbgOutResultBase plus the call's index, so callers can
// tell that its result reached them.
constexpr intptr_t kDbgOutResultBase = 7000;
