/* QK_Log: crash handling.
 *
 * SEHExceptionFilter tells the user about a fault in a system-modal message
 * box and lets the fault go on to the next handler. The library never
 * installs it: a host passes it to SetUnhandledExceptionFilter, or calls it
 * from a filter of its own. Before the box it writes a minidump and appends
 * a line describing the fault to a fault report, and the box names both
 * files. QKLogInit puts them in the log folder
 * ("<start time>_Fault_<process id>.dmp", "FaultReport.txt");
 * SetFaultFilePaths chooses other paths or none.
 *
 * With a "CrashReport.ini" beside QK_Log.dll (section "bug_splat": keys
 * "product_name", "product_version", "database_name", optional "mail" and
 * "fulldump"), QKLogInit arms the crash-reporting client BugSplat64.dll, which
 * is looked for beside QK_Log.dll and loaded only then. Every file of the
 * process log folder travels with a report. A missing settings key, a missing
 * client or a client that lacks an operation leaves crash reporting unarmed;
 * nothing is reported.
 *
 * Thread safety: the filter may run on any thread at any time.
 * SetFaultFilePaths must not run while a fault is being handled or while
 * QKLogInit runs. The three
 * BugSplat functions take no lock: call them from one thread at a time, never
 * while QKLogInit runs.
 *
 * Ownership: nothing is handed out. */
#ifndef QK_CRASH_H
#define QK_CRASH_H

#include "qk_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The system's EXCEPTION_POINTERS (exception record and thread context). */
struct _EXCEPTION_POINTERS;

/* Shows the "Application Fault" box (no owner; MB_OK | MB_ICONERROR |
 * MB_SYSTEMMODAL | MB_SETFOREGROUND) and returns 0, EXCEPTION_CONTINUE_SEARCH,
 * whatever the exception and whether or not the box could be shown. pointers
 * may be null. Its type fits SetUnhandledExceptionFilter on x86-64. */
QK_API long SEHExceptionFilter(struct _EXCEPTION_POINTERS* pointers);

/* Chooses where SEHExceptionFilter writes its minidump (replaced at each
 * fault) and its fault report (one line appended per fault). A null or empty
 * path turns that file off; both off, the box names no file. Once called,
 * QKLogInit keeps the host's choice. Returns 1; 0 when a path is longer than
 * 1023 units, and then nothing changes. */
QK_API int SetFaultFilePaths(const QKWChar* dumpPath, const QKWChar* reportPath);

/* A host function called before attachments are handed to the client and
 * before a report without a crash; its result is ignored. */
typedef int (*QKBugSplatCallback)(void);

/* -2 disarms crash reporting. 0 re-arms it with the report dialog off (flags
 * 5), any other value with it on (flags 4), reading "CrashReport.ini" again.
 * Before QKLogInit it only chooses the flags QKLogInit will use. */
QK_API void SetBugSplatActiveDialog(int active);

/* Registers the host callback; null is ignored (an earlier callback stays). */
QK_API void SetBugSplatCallBack(QKBugSplatCallback callback);

/* Calls the host callback, if any, then has the client send a report now, if
 * crash reporting is armed. */
QK_API void CreateReportWithoutCrash(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QK_CRASH_H */
