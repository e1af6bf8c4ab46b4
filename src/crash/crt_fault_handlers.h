// The C runtimes' own ways of ending a process, caught: abort() (which
// std::terminate, an uncaught C++ exception and a MinGW pure virtual call
// end in), the runtime's pure virtual call handler and its invalid-parameter
// handler, in each of msvcrt.dll (MinGW programs) and ucrtbase.dll (MSVC
// programs) that is loaded. The runtimes are found by module, so a host of
// either compiler is served; each handler chains to the one it replaced, and
// then the process ends as it would have without it.
#pragma once

// Installs what is missing in the runtimes loaded now; returns the QK_FAULT_*
// bits of everything installed in them (qk_crash.h).
unsigned int InstallCrtFaultHandlers();
// Puts back the replaced handlers; returns the bits removed.
unsigned int UninstallCrtFaultHandlers();
