// The process log with the machine banner, records from four threads, a
// module's own LogFile driven through a rotation, and the log read back.
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "demo.h"
#include "qk_log.h"

namespace {

// ForEachFile calls the lambda once per file, so capturing folder by reference is enough to build
// each full path.
void ListFolder(const std::wstring& folder) {
  ForEachFile(folder + L"\\*", [&folder](const wchar_t* name, unsigned long long size) {
    printf("  %10llu  ", size);
    PrintWide((folder + L"\\" + name).c_str());
    printf("\n");
  });
}

void PrintFirstLines(const std::wstring& path, int lines) {
  // The buffer belongs to the library, so it is copied into all and released before any parsing; a
  // null return means the log could not be read.
  QKWChar* text = ReadLogFileBuffer(U(path.c_str()));
  if (text == nullptr) {
    printf("  (cannot read the log)\n");
    return;
  }
  std::wstring all(reinterpret_cast<const wchar_t*>(text));
  ReleaseLogFileBuffer(text);
  size_t start = 0;
  // Stops after lines lines or at the end of the text, whichever comes first. Text with no final
  // newline still prints its last line.
  for (int i = 0; i < lines && start < all.size(); ++i) {
    size_t end = all.find(L'\n', start);
    if (end == std::wstring::npos) end = all.size();
    std::wstring line = all.substr(start, end - start);
    // The log uses CR LF line ends, so the CR left by splitting at LF is dropped here.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    printf("  | ");
    PrintWide(line.c_str());
    printf("\n");
    // When no LF was found, end equals all.size(), so start passes the size and the loop ends.
    start = end + 1;
  }
}

}  // namespace

std::wstring ProcessLogFolder() {
  // The first call, with no buffer, returns the length in units without the terminator. Zero or
  // less means there is no folder, as before QKLogInit.
  int length = QKLogGetFolder(nullptr, 0);
  if (length <= 0) return std::wstring();
  // One unit more than length, for the terminator the second call writes.
  std::wstring folder(static_cast<size_t>(length) + 1, L'\0');
  if (QKLogGetFolder(reinterpret_cast<QKWChar*>(&folder[0]), length + 1) != length)
    return std::wstring();
  folder.resize(static_cast<size_t>(length));
  // The trailing backslash is dropped so callers can append "\\name" without doubling it.
  if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
  return folder;
}

void RunLogDemo(const DemoContext& ctx) {
  Section("Process log");
  QKLogInit(nullptr, /*systemInfo=*/1, /*archiveOnOpen=*/0, /*crashReportOption=*/0);
  QKLog(U(L"Demo host started"));

  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 5; ++i)
        QKLogEx(U(L"worker %d says %s number %d"), t, L"hello", i);
    });
  }
  for (auto& thread : threads) thread.join();
  QKLog(nullptr);  // the memory status line

  std::wstring logFolder = ProcessLogFolder();
  std::wstring processLog = logFolder + L"\\Log.txt";
  printf("Log folder in use (QKLogGetFolder): ");
  PrintWide(logFolder.c_str());
  printf("\nProcess log: ");
  PrintWide(processLog.c_str());
  printf("\nFirst lines:\n");
  PrintFirstLines(processLog, 30);

  Section("A module's own LogFile through a rotation");
  std::wstring ownFolder = ctx.folder + L"\\DemoLogs";
  // The result is ignored: on a later run the folder already exists and is reused.
  CreateDirectoryW(ownFolder.c_str(), nullptr);
  std::wstring ownLog = ownFolder + L"\\Module.txt";
  {
    // log lives only inside this block, so it is destroyed before its folder is listed.
    LogFile log(U(ownLog.c_str()));
    printf("LogFile open: %d\n", log.IsOpen());
    std::wstring message(2000, L'x');
    // 2048-unit records: a little over 5 MiB takes some 1300 of them.
    for (int i = 0; i < 1400; ++i) log.Log(U(message.c_str()));
    log.Log(U(L"first record after the rotation"));
  }
  printf("Files of the module's log folder:\n");
  ListFolder(ownFolder);
  printf("Files of the process log folder:\n");
  ListFolder(logFolder);
}
