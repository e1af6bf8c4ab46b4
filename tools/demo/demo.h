// The demo host's sections: one per family of the library, each in its own file.
#pragma once

#include <functional>
#include <string>

struct DemoContext {
  std::wstring folder;  // where the demo and QK_Log.dll lie
};

// The interface takes UTF-16 as unsigned short: the same units as wchar_t here.
inline const unsigned short* U(const wchar_t* text) {
  return reinterpret_cast<const unsigned short*>(text);
}
inline const unsigned short* U(const std::wstring& text) { return U(text.c_str()); }

// Prints UTF-16 text to standard output as UTF-8.
void PrintWide(const wchar_t* text);
void Section(const char* title);

// Calls `visit` with the name and size of each file (folders are passed
// over) that matches a FindFirstFileW pattern such as "<folder>\\*".
void ForEachFile(const std::wstring& pattern,
                 const std::function<void(const wchar_t* name, unsigned long long size)>& visit);

// The folder of the process log in use (QKLogGetFolder), without its final
// backslash: the Log folder beside the DLL, or the user's fallback when that
// one cannot be written. Empty before QKLogInit.
std::wstring ProcessLogFolder();

void RunLogDemo(const DemoContext& ctx);
void RunCrashDemo(const DemoContext& ctx);
void RunSettingsDemo(const DemoContext& ctx);
void RunErrorsDemo(const DemoContext& ctx);
void RunUtilDemo(const DemoContext& ctx);
void RunXmlDemo(const DemoContext& ctx);
void RunXmpDemo(const DemoContext& ctx);

// "qklog_demo.exe --fault-box": prints the text of the "Application Fault"
// box another process shows on this desktop; 0 when there is one, else 1.
int PrintFaultBox();
