// Where the fault handlers' last record goes. The process log hands in its
// writer when it opens, so that crash handling needs none of the log's code;
// until then, and without a log, the record is dropped.
#pragma once

#include <windows.h>

// Writes one record unless thread `holder` holds the log or another thread
// holds it for longer than waitMs; true when the record is in the file.
using FaultRecordWriter = bool (*)(const wchar_t* text, DWORD holder, DWORD waitMs);

void SetFaultRecordWriter(FaultRecordWriter writer);
bool WriteFaultRecord(const wchar_t* text, DWORD holder, DWORD waitMs);
