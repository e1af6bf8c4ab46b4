// The engines of one process, one per log file: LogFile objects, handles and
// the process log that name the same file (compared as full paths, without
// regard to case) share one engine, so their records queue behind one
// lock instead of two writers competing for one file.
#pragma once

class LogFileImpl;

// The engine of `path`: the existing one (reopened if its file had failed to
// open; its settings stay those it was made with), or a new one made with
// these arguments. Never null; throws std::bad_alloc when memory runs out.
LogFileImpl* AcquireEngine(const wchar_t* path, int systemInfo, int archiveOnOpen,
                           unsigned int crashReportOption);

// Gives back an engine from AcquireEngine; the last user's release destroys
// it (and closes its file). Null is ignored.
void ReleaseEngine(LogFileImpl* engine);
