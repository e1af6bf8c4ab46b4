// A record for the process log from a thread that must not wait for it: the
// fault handlers' last record, written by their dump thread while the
// faulting thread may hold the log (it faulted inside a log call) and other
// threads go on logging.
#pragma once

#include <windows.h>

// Writes `text` as one record of the process log unless the log is closed,
// thread `holder` holds it (then at once), or another thread holds it for
// longer than waitMs. True when the record is in the file.
bool TryLogToProcessLog(const wchar_t* text, DWORD holder, DWORD waitMs);
