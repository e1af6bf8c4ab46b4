/*
 * Runs every library demo in turn and holds the console helpers they share: UTF-8 output of wide
 * text, section headings and a visit of the files matching a wildcard pattern. wmain passes each
 * demo the executable's folder in a DemoContext; with --fault-box first it only runs
 * PrintFaultBox.
 */
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "demo.h"

void PrintWide(const wchar_t* text) {
  // The measured length counts the terminating null, which is not written; 0 (failure) or 1 (empty
  // text) prints nothing.
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return;
  std::string utf8(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), bytes, nullptr, nullptr);
  fwrite(utf8.data(), 1, static_cast<size_t>(bytes - 1), stdout);
}

void Section(const char* title) { printf("\n== %s ==\n", title); }

void ForEachFile(const std::wstring& pattern,
                 const std::function<void(const wchar_t* name, unsigned long long size)>& visit) {
  WIN32_FIND_DATAW entry;
  HANDLE scan = FindFirstFileW(pattern.c_str(), &entry);
  if (scan == INVALID_HANDLE_VALUE) return;
  do {
    // Folders, . and .. among them, are skipped; the 64-bit size is joined from its two 32-bit
    // halves.
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    visit(entry.cFileName,
          (static_cast<unsigned long long>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow);
  } while (FindNextFileW(scan, &entry));
  FindClose(scan);
}

int wmain(int argc, wchar_t** argv) {
  if (argc > 1 && wcscmp(argv[1], L"--fault-box") == 0) return PrintFaultBox();
  DemoContext ctx;
  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  ctx.folder = self;
  // Cuts at the last backslash, leaving the folder without a trailing separator.
  ctx.folder.resize(ctx.folder.find_last_of(L'\\'));

  RunLogDemo(ctx);
  RunCrashDemo(ctx);
  RunSettingsDemo(ctx);
  RunErrorsDemo(ctx);
  RunUtilDemo(ctx);
  RunXmlDemo(ctx);
  RunXmpDemo(ctx);
  fflush(stdout);
  return 0;
}
