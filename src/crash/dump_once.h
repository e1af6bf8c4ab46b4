// The one dump of a process: the first fault writes it, and no later fault
// replaces or tears it. A fault on another thread while it is being written
// waits until it is complete, within a bound.
#pragma once

#include <windows.h>

// True for the one caller that is to write the dump; it must call
// FinishFaultDump when done.
bool ClaimFaultDump();
void FinishFaultDump();
// Waits while a dump is being written, at most waitMs; true when no dump is
// being written any more.
bool WaitForFaultDump(DWORD waitMs);
