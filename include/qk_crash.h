/* QK_Log: crash handling.
 *
 * SEHExceptionFilter tells the user about a fault in a system-modal message
 * box and lets the fault go on to the next handler. The library never
 * installs it: a host passes it to SetUnhandledExceptionFilter, or calls it
 * from a filter of its own. Before the box it writes a minidump and appends
 * a line describing the fault to a fault report, and the box names both
 * files. QKLogInit puts them in the log folder
 * ("<start time>_Fault_<process id>.dmp", "FaultReport.txt");
 * SetFaultFilePaths chooses other paths or none. The first fault of the
 * process writes the dump; a fault on another thread while it is written
 * waits for it (within a bound), and later faults keep it and only add their
 * line. QKInstallFaultHandlers catches the faults the filter never sees.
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
 * QKInstallFaultHandlers and QKUninstallFaultHandlers serialise each other.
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

/* Chooses where SEHExceptionFilter writes its minidump (a file already there
 * is replaced by the first fault's dump) and its fault report (one line appended per fault). A null or empty
 * path turns that file off; both off, the box names no file. Once called,
 * QKLogInit keeps the host's choice. Returns 1; 0 when a path is longer than
 * 1023 units, and then nothing changes. */
QK_API int SetFaultFilePaths(const QKWChar* dumpPath, const QKWChar* reportPath);

/* What QKInstallFaultHandlers put in place, one bit each. The three C
 * runtime bits come once for msvcrt.dll and once, shifted left by 8, for
 * ucrtbase.dll (QK_FAULT_UCRT). */
#define QK_FAULT_UNHANDLED_FILTER 0x1u  /* SEHExceptionFilter as the unhandled-exception filter */
#define QK_FAULT_STACK_OVERFLOW 0x2u    /* a vectored handler for stack overflows */
#define QK_FAULT_DUMP_THREAD 0x4u       /* the thread that writes the dump */
#define QK_FAULT_ABORT 0x10u            /* SIGABRT: abort(), uncaught C++ exceptions */
#define QK_FAULT_PURECALL 0x20u         /* pure virtual calls */
#define QK_FAULT_INVALID_PARAMETER 0x40u
#define QK_FAULT_MSVCRT(bits) (bits)
#define QK_FAULT_UCRT(bits) ((bits) << 8)

/* Installs every fault handler the library has, each chaining to the one it
 * replaces: SEHExceptionFilter as the unhandled-exception filter, a vectored
 * handler that acts on stack overflows only, and in each C runtime loaded now
 * (msvcrt.dll, ucrtbase.dll) a SIGABRT handler, a pure virtual call handler
 * and an invalid-parameter handler. It also starts a thread that writes the
 * dump for a faulting thread, whose own stack may be spent. Nothing is
 * installed unless the host calls this.
 *
 * On a fault each writes the dump (the first fault of the process only; later
 * faults keep it and add their line to the fault report), a line to the fault
 * report, and one last record to the process log naming the fault and the
 * dump, unless the faulting thread itself holds the log. Faults the C runtime
 * reports get an exception record of their own: 0x40000015
 * (STATUS_FATAL_APP_EXIT) for abort, terminate and pure virtual calls,
 * 0xC0000417 for an invalid parameter, with the context where the handler
 * runs. Then the process ends as it would have without them. With crash
 * reporting armed, the client is asked for a report of a stack overflow and
 * of the C runtime's faults, which it cannot see itself.
 *
 * The files are those of SEHExceptionFilter: none before QKLogInit (or
 * SetFaultFilePaths) has chosen them.
 *
 * Returns the QK_FAULT_* bits of everything in place after the call; a second
 * call installs only what is missing (a C runtime loaded since). Call it
 * after loading the C runtimes the process uses; not while a fault is being
 * handled. While the handlers are installed, QKLogUninit must not run during
 * a fault, and QK_Log.dll must not be unloaded. */
QK_API unsigned int QKInstallFaultHandlers(void);

/* Puts back what QKInstallFaultHandlers replaced and stops its thread.
 * Returns the QK_FAULT_* bits it removed (0 when nothing was installed).
 * Handlers installed after ours are overwritten: uninstall in reverse order. */
QK_API unsigned int QKUninstallFaultHandlers(void);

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
