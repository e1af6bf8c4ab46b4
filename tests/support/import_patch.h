// Redirects one function a loaded module imports by name, for tests that must
// see what the module hands the system (the text of a message box, say)
// without the system acting on it.
#pragma once

#include <windows.h>

namespace qktest {

// Points `module`'s import of `function` from `importedDll` (the name as the
// import table spells it, compared without regard to case) at `replacement`.
// Returns what the entry held before, or null when the module imports no such
// function by name (nothing is changed then).
void* ReplaceImport(HMODULE module, const char* importedDll, const char* function,
                    void* replacement);

}  // namespace qktest
