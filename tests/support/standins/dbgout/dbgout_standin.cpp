// "DbgOut.Dll" stand-in: records each call of its entry point.
#include "dbgout_standin.h"

#include <windows.h>

#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Serialises the record list: DbgOutProc appends under it, and both readers copy under it.
std::mutex g_lock;
std::vector<DbgOutCall>& Calls() {
  static std::vector<DbgOutCall> calls;
  return calls;
}

}  // namespace

extern "C" {

__declspec(dllexport) INT_PTR WINAPI
    DbgOutProc(UINT_PTR command, UINT_PTR first, UINT_PTR second, UINT_PTR third, UINT_PTR fourth) {
  DbgOutCall call = {};
  call.command = command;
  call.args[0] = first;
  call.args[1] = second;
  call.args[2] = third;
  call.args[3] = fourth;
  // -1 marks a call without text; only command 1 with a non-null second argument replaces it.
  call.textBytes = -1;
  if (command == 1 && second != 0) {
    const char* text = reinterpret_cast<const char*>(second);
    // Copies at most 8191 bytes; the zeroed record keeps a NUL after them, so longer text is cut
    // but stays terminated.
    size_t bytes = strnlen(text, sizeof call.text - 1);
    memcpy(call.text, text, bytes);
    call.textBytes = static_cast<int>(bytes);
  }
  std::lock_guard<std::mutex> hold(g_lock);
  Calls().push_back(call);
  // The result is the new record's index plus the base, so the first call returns 7000 and the
  // second 7001.
  return kDbgOutResultBase + static_cast<INT_PTR>(Calls().size() - 1);
}

__declspec(dllexport) int DbgOutCallCount() {
  std::lock_guard<std::mutex> hold(g_lock);
  return static_cast<int>(Calls().size());
}

__declspec(dllexport) bool DbgOutCallAt(int index, DbgOutCall* call) {
  std::lock_guard<std::mutex> hold(g_lock);
  // Negative or past-end indexes and a null destination are refused before anything is copied.
  if (index < 0 || static_cast<size_t>(index) >= Calls().size() || call == nullptr) return false;
  *call = Calls()[static_cast<size_t>(index)];
  return true;
}

}  // extern "C"
