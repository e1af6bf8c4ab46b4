/* QK_Log: the process log and log files.
 *
 * The process log lives in a "Log" folder beside QK_Log.dll (or, where that
 * folder cannot be written, under the user's local application data: see
 * "Where the process log goes" below). QKLogInit opens it once per process;
 * QKLog and QKLogEx write one time-stamped UTF-16 record each, from any
 * thread. Modules that want a log of their own create a LogFile (C++) or a
 * handle (C). Every log rotates past 5 MiB into an archive named
 * after the moment, YYYY_MM_DD_hh_mm_ss_<name>, in the same folder.
 *
 * Thread safety: all functions may be called from any thread, except that
 * QKLogUninit must not race QKLog/QKLogEx, and a LogFile (or handle) must not
 * be destroyed while another thread still uses it.
 *
 * Ownership: LogFileCreate's handle is freed by LogFileDestroy; the buffer of
 * ReadLogFileBuffer by ReleaseLogFileBuffer. Nothing else is handed out.
 *
 * Clean-up by date: every time a log is opened (QKLogInit, LogFile, Open,
 * LogFileCreate), every file in that log's folder whose name starts with a
 * date, YYYY_MM_DD (four digits, "_", two digits, "_", two digits), older than
 * yesterday is deleted, whatever it is and whichever log or program wrote it:
 * 2019_06_30_wedding.mp4 goes as surely as an old archive. Live logs, whose
 * names start otherwise, are kept. Give every log a folder of its own that
 * holds nothing but logs; never a user's folder.
 *
 * QKLogInit also clears the display adapter table of qk_settings.h. */

/* Where the process log goes.
 *
 * QKLogInit uses "<folder of QK_Log.dll>\Log\" (created when missing)
 * whenever the log can be opened there, and when another process holds it
 * (see "Sharing a log path" below). When that folder cannot be created, or
 * the log cannot be opened in it for any other reason (a standard user under
 * Program Files, a read-only medium), the process log goes to the user's
 * local application data instead, the folder the shell
 * names CSIDL_LOCAL_APPDATA (usually C:\Users\<user>\AppData\Local):
 * "<local application data>\QK_Log\<host program name without its
 * extension>\Log\", each level created as needed. The first record written
 * there names the library folder's Log that could not be used and gives the
 * Windows error. That folder then takes everything the Log folder would have:
 * the clean-up by date and the archives, the exception filter's dump and
 * FaultReport.txt (unless the host chose paths with SetFaultFilePaths, which
 * stay), and the files the crash reporter attaches to a report. QKLogGetFolder
 * says which folder is in use. LogFile and the handle API write where their
 * path says, always. */

/* Sharing a log path.
 *
 * In one process, every LogFile, handle and the process log that name the same
 * file (the full path, without regard to case or to "/" versus "\") write
 * through one shared log: their records queue one behind the other and none
 * is lost. The first to open the file sets its systemInfo and archiveOnOpen;
 * later ones join it as it is. Closing one leaves the others writing.
 *
 * Between processes there is one writer per file. The log file is held open
 * with a share mode that admits readers but no other writer. A process that
 * finds the log held by another writes to a sibling file in the same folder
 * named after its process id: "<name>.<pid><extension>", for instance
 * "Log.1234.txt" for "Log.txt" (the id goes before the last "."; a name
 * without one gets ".<pid>" at its end). Each file rotates into archives of
 * its own name ("2024_03_05_14_07_09_Log.1234.txt"), the ten-archive rule
 * counts each name apart, and clean-up by date treats all alike. When the log
 * is next opened under its own name, siblings that no process holds any more
 * are renamed to archives of themselves. The records of a process are thus
 * always in its own files, never mixed with another's.
 *
 * When a disk fills or a write fails, the record being written is cut off
 * again, so a log only ever holds whole records; logging goes on by itself
 * once space returns. When an archive cannot be made (disk full, a folder or a
 * locked file of that name), the live log keeps everything, the failed
 * attempt leaves no file behind (a same-second archive it was joining is cut
 * back to its former size), and rotation is tried again after the log has
 * grown by another eighth of the 5 MiB limit. Folders named like archives are
 * never counted as archives.
 *
 * A writer killed at any moment (a fault on another thread, "End task"):
 * before a log is copied into an archive, a small note is written beside it,
 * "<log file name>.rotation" (once per rotation, never per record). The next
 * opener of that log (or, for a sibling of an ended process, the next opener
 * of the log's own name) reads it before writing and puts the step right:
 * a partial copy is cut off the archive again, and a log whose copy was whole
 * but which was not yet emptied is emptied. A record cut at the end of the
 * log by the kill is cut back to the last whole line. A killed writer thus
 * loses at most the record it was writing (never one whose QKLog or Log call
 * had returned), and never leaves a cut record or a record twice in an
 * archive. The note is deleted by a clean close, or by the next opener once
 * it has acted on it. An opener that cannot yet read the note or change the
 * archive writes no record until it can. */
#ifndef QK_LOG_H
#define QK_LOG_H

#include "qk_export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Starts the process log (once per process; later calls do nothing more
 * except clearing the adapter table, see qk_settings.h). Opening it runs the
 * clean-up by date in its folder (see "Where the process log goes").
 * fileName: log file name inside the Log folder; null or empty gives "Log.txt".
 * systemInfo: non-zero starts every new or emptied file with a block that
 * describes the machine. archiveOnOpen: non-zero archives the previous log.
 * crashReportOption: 1 leaves crash reporting unarmed. A name whose log path
 * would not fit 1024 units is refused: the process log stays closed. */
QK_API void QKLogInit(const QKWChar* fileName, int systemInfo, int archiveOnOpen,
                      unsigned int crashReportOption);

/* The folder of the process log in use, with its final backslash, as
 * GetProtectedPath hands out its folder: with a null buffer, its length in
 * units; otherwise, when capacity (units, terminator included) has room for
 * it and its terminator, copies it and returns its length, else returns -1
 * and writes nothing. 0 before QKLogInit (nothing written); after
 * QKLogUninit it still names the folder the log used. Any thread may call
 * it; it waits while QKLogInit runs. */
QK_API int QKLogGetFolder(QKWChar* buffer, int capacity);

/* Writes the closing line and closes the process log. */
QK_API void QKLogUninit(void);

/* One record with the text as it is (at most 2048 units are kept). A null text
 * writes the memory status line instead. Does nothing before QKLogInit. */
QK_API void QKLog(const QKWChar* text);

/* Formats (wide printf rules: "%s" takes a UTF-16 string, "%d" an int) into at
 * most 510 units, then logs the result as one record; an empty result logs
 * nothing. */
QK_API void QKLogEx(const QKWChar* format, ...);

/* Handle API over LogFile. LogFileCreate returns null unless the log is open.
 * Opening runs the clean-up by date in the folder of path (see above). */
QK_API void* LogFileCreate(const QKWChar* path, int systemInfo, int archiveOnOpen,
                           unsigned int crashReportOption);
QK_API void LogFileDestroy(void* handle);          /* null is ignored */
QK_API void LogFileLog(void* handle, const QKWChar* text); /* null handle ignored */

/* The rest of the LogFile class for the handle API. LogFileCreateEmpty makes
 * a handle with no log, as LogFile() does (null only when memory runs out);
 * LogFileDestroy frees it. LogFileOpen, LogFileClose and LogFileIsOpen are
 * LogFile::Open, Close and IsOpen: LogFileOpen replaces the handle's log by
 * one on path (kept even if it failed to open) and returns 1 when the new one
 * is open, 0 otherwise; a null path returns 0 and keeps the current log. A
 * null handle gives 0 and does nothing. None of them throws. */
QK_API void* LogFileCreateEmpty(void);
QK_API int LogFileOpen(void* handle, const QKWChar* path, int systemInfo, int archiveOnOpen,
                       unsigned int crashReportOption);
QK_API void LogFileClose(void* handle);
QK_API int LogFileIsOpen(const void* handle);

/* Reads a log file into a new NUL-terminated UTF-16 buffer, without its
 * leading byte-order mark. Null when the file cannot be opened or is 4 GiB or
 * larger; an empty string for a file shorter than two bytes. */
QK_API QKWChar* ReadLogFileBuffer(const QKWChar* path);
QK_API void ReleaseLogFileBuffer(QKWChar* buffer); /* null is accepted */

#ifdef __cplusplus
} /* extern "C" */
#endif

#if QK_CXX_API
#include <mutex>

class LogFileImpl;

/* A log file of its own for a module. Open, Close and Log are serialised by
 * the object's mutex; IsOpen is not and must not race Open or Close. The
 * constructor with a path and Open run the clean-up by date in the folder of
 * that path (see the top of this header). */
class QK_API LogFile {
 public:
  explicit LogFile(const unsigned short* path = nullptr, int systemInfo = 0,
                   int archiveOnOpen = 0, unsigned long crashReportOption = 0);
  virtual ~LogFile();

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  /* Replaces the current log by one on `path` (kept even if it failed to
   * open). Returns 1 when the new log is open, else 0. A null path returns 0
   * and keeps the current log. */
  int Open(const unsigned short* path, int systemInfo = 0, int archiveOnOpen = 0,
           unsigned long crashReportOption = 0);
  void Close();
  int IsOpen() const;
  /* One record; a null text writes the memory status line. */
  void Log(const unsigned short* text);

 private:
  LogFileImpl* engine_;
  std::mutex mutex_;
};
#elif defined(__cplusplus)
#include <new>

/* Where the class above cannot be bound (QK_CXX_API 0), the same class,
 * compiled into the module from the handle API, so a module's source builds
 * unchanged on every toolchain. Where it differs from the exported class: the
 * constructor throws std::bad_alloc when the library cannot make the handle;
 * Open returns 0 where the exported class would raise std::bad_alloc or
 * std::system_error from inside the library; the object's size and layout are
 * its own (it holds one handle). */
class LogFile {
 public:
  explicit LogFile(const unsigned short* path = nullptr, int systemInfo = 0,
                   int archiveOnOpen = 0, unsigned long crashReportOption = 0)
      : handle_(LogFileCreateEmpty()) {
    if (handle_ == nullptr) throw std::bad_alloc();
    if (path != nullptr) Open(path, systemInfo, archiveOnOpen, crashReportOption);
  }
  virtual ~LogFile() { LogFileDestroy(handle_); }

  LogFile(const LogFile&) = delete;
  LogFile& operator=(const LogFile&) = delete;

  int Open(const unsigned short* path, int systemInfo = 0, int archiveOnOpen = 0,
           unsigned long crashReportOption = 0) {
    return LogFileOpen(handle_, path, systemInfo, archiveOnOpen,
                       static_cast<unsigned int>(crashReportOption));
  }
  void Close() { LogFileClose(handle_); }
  int IsOpen() const { return LogFileIsOpen(handle_); }
  void Log(const unsigned short* text) { LogFileLog(handle_, text); }

 private:
  void* handle_;
};
#endif /* QK_CXX_API */

/* Debug output channel: text and images for an optional tracing library,
 * "DbgOut.Dll" in the user's temporary folder, with its entry point
 * "DbgOutProc". The library is looked for once, at the first call of any of
 * these three, and kept until QK_Log.dll is unloaded; without it every call
 * returns 0 at once. With it, each call returns the entry point's result. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Sends the text and "\r\n" as 8-bit text in the ANSI code page on channel 0.
 * At most 509 units of the text are sent (cut at a whole character); a null
 * text sends the line end alone. */
QK_API intptr_t QKOutput(const QKWChar* text);

/* As QKOutput, on the given channel. */
QK_API intptr_t QKOutputEx(unsigned int channel, const QKWChar* text);

/* Hands the two values to the tracing library unchanged (its image command). */
QK_API intptr_t QKOutputImg(intptr_t first, intptr_t second);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QK_LOG_H */
