// The two files the exception filter can leave for the support center: a
// minidump and a line appended to a fault report. The filter runs them only
// when their paths are set (fault_paths.h). Failures are silent.
#pragma once

#include <windows.h>

// Replaces the file at dumpPath by a normal minidump of this process, written
// by debugHelp's MiniDumpWriteDump with the fault's pointers (which may be
// null) and thread. Without debugHelp or that entry the file stays empty.
void WriteFaultDump(const wchar_t* dumpPath, EXCEPTION_POINTERS* pointers, DWORD threadId,
                    HMODULE debugHelp);

// Appends the description of exceptionCode and "\r\n", as 8-bit text, to the
// file at reportPath (created when missing).
void AppendFaultReport(const wchar_t* reportPath, DWORD exceptionCode);

// The fault box's text: capacity units at most, the NUL included; longer text
// is cut.
void FormatFaultMessage(wchar_t* message, size_t capacity, const wchar_t* reportPath,
                        const wchar_t* dumpPath);
