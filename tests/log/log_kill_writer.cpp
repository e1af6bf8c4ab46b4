// A writer for the kill test (log_kill_test.py): loads the QK_Log.dll copy in
// the folder it is given, starts the process log there and writes records of
// about 3 KB from two threads, one through QKLog, one through a LogFile handle
// on the same file (one shared engine), so that the log rotates every couple
// of thousand records. It prints "holds=<live file name>" once the log is open
// and "written" once its records are.
//
//   log_kill_writer <dll folder> <tag> <records per thread> [wait]
//
// With "wait" it then waits to be killed instead of closing the log.
//
// Record text: "K<tag>-t<thread>-n<number>-<1500 dots>", numbers from 0 up in
// each thread; a record is logged only after the one before it returned.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

#include "qk_log.h"

namespace {

constexpr int kPaddingUnits = 1500;

std::wstring Record(const std::wstring& tag, int thread, int number) {
  wchar_t digits[16];
  swprintf(digits, 16, L"%07d", number);
  return L"K" + tag + L"-t" + std::to_wstring(thread) + L"-n" + digits + L"-" +
         std::wstring(kPaddingUnits, L'.');
}

template <class F>
F Export(HMODULE dll, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(dll, name)));
}

const unsigned short* U(const std::wstring& text) {
  return reinterpret_cast<const unsigned short*>(text.c_str());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4 && argc != 5) return 2;
  std::wstring folder = argv[1];
  std::wstring tag = argv[2];
  int count = _wtoi(argv[3]);
  bool wait = argc == 5 && std::wstring(argv[4]) == L"wait";

  HMODULE dll = LoadLibraryW((folder + L"\\QK_Log.dll").c_str());
  if (dll == nullptr) return 3;
  auto init = Export<decltype(&QKLogInit)>(dll, "QKLogInit");
  auto uninit = Export<decltype(&QKLogUninit)>(dll, "QKLogUninit");
  auto log = Export<decltype(&QKLog)>(dll, "QKLog");
  auto create = Export<decltype(&LogFileCreate)>(dll, "LogFileCreate");
  auto logTo = Export<decltype(&LogFileLog)>(dll, "LogFileLog");
  auto destroy = Export<decltype(&LogFileDestroy)>(dll, "LogFileDestroy");
  if (!init || !uninit || !log || !create || !logTo || !destroy) return 4;

  init(nullptr, 0, 0, 1);
  std::wstring logPath = folder + L"\\Log\\Log.txt";
  void* handle = create(U(logPath), 0, 0, 1);
  if (handle == nullptr) return 5;
  // The log's own name, or this process's sibling of it when another holds it.
  std::wstring sibling = L"Log." + std::to_wstring(GetCurrentProcessId()) + L".txt";
  bool holdsSibling = GetFileAttributesW((folder + L"\\Log\\" + sibling).c_str()) !=
                      INVALID_FILE_ATTRIBUTES;
  printf("holds=%ls\n", holdsSibling ? sibling.c_str() : L"Log.txt");
  fflush(stdout);

  std::thread second([&] {
    for (int i = 0; i < count; ++i) logTo(handle, U(Record(tag, 1, i)));
  });
  for (int i = 0; i < count; ++i) log(U(Record(tag, 0, i)));
  second.join();
  printf("written\n");
  fflush(stdout);
  if (wait) Sleep(INFINITE);
  destroy(handle);
  uninit();
  return 0;
}
