// "DbgOut.Dll" stand-in without the entry point "DbgOutProc": it loads, but
// offers only a function under another name.
#include <windows.h>

extern "C" __declspec(dllexport) INT_PTR WINAPI
    DbgOutProcedure(UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR, UINT_PTR) {
  return 1;
}
