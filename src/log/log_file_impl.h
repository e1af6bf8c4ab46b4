// LogFileImpl: the engine behind every log. Owns one UTF-16 log file, opens
// it (cleaning up the folder and archiving as asked), writes time-stamped
// records and rotates the file past 5 MiB into a time-stamped archive. All
// file work goes through the file layer (fileio/file_system.h).
//
// Every write and rotation happens under the engine's lock.
// Records from several threads go through group commit (group_commit.h): the
// thread that finds the file free writes every record queued behind it with
// one clock reading and, between rotations, one write and one flush; each
// caller returns once its own record is in the file (or was refused).
//
// One writer per file: the live file is held with a share mode that denies
// other writers. A process that finds the log held by another process writes
// to its own sibling "<name>.<process id><extension>" in the same folder
// (housekeeping_rules.h), with its own archives; nothing is written to a file
// another writer holds.
//
// Faults: a record whose write or flush fails is cut off again, so the file
// only ever holds whole records; if even the cut fails, the file is repaired
// before the next record. An archive attempt that fails deletes the archive it
// created, or cuts a same-second archive it joined back to its former size,
// and the live file keeps its content; the next attempt waits until the file
// has grown by another eighth of the rotation limit, so a blocked archive
// costs one copy per eighth, not one per record. Nothing is kept in an error
// state: once the files work again, so does the engine.
//
// A writer killed at any moment: before it appends to an archive, the engine
// notes the archive's name and length beside the live file (archive_note.h,
// one small write per archive step, nothing per record). Whoever opens the
// live file next puts a step it finds unfinished right before writing
// (archive_recovery.h), and cuts a record the kill tore off the end of the
// live file (whole_records.h). Archives thus never hold a cut record or a
// record twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fileio/file_system.h"
#include "log/file_ex.h"
#include "log/group_commit.h"
#include "log/local_clock.h"
#include "log/log_format.h"
#include "log/system_info.h"
#include "port/lock.h"
#include "port/thread.h"

// What an engine works with; tests put stand-ins in.
struct LogEngineSettings {
  FileSystem* files = nullptr;           // null: the real files
  int64_t rotationLimit = 5242880;       // bytes
  std::function<LogTime()> clock;        // empty: the local time (LocalClock)
  unsigned long processId = 0;           // 0: this process's id
};

class LogFileImpl : private BannerSink, private BatchWriter {
 public:
  static constexpr int64_t kRotationLimit = 5242880;  // bytes
  static constexpr uint32_t kMessageLimitBytes = 4096;

  // A null or empty path leaves the engine closed for good.
  LogFileImpl(const wchar_t* path, int systemInfo, int archiveOnOpen,
              unsigned int crashReportOption, const LogEngineSettings& settings = {});
  virtual ~LogFileImpl();

  LogFileImpl(const LogFileImpl&) = delete;
  LogFileImpl& operator=(const LogFileImpl&) = delete;

  bool Open();
  // Open, under the lock: for an engine other threads may be using.
  bool Reopen();
  bool IsOpen() { return file_.handle() != nullptr; }
  // One record; a null text writes the memory status line. Never throws.
  // True when the record is in the file, whole.
  bool Log(const wchar_t* text);
  // Several records written as one batch, as group commit writes the records
  // queued together: one clock reading and, between rotations, one write and
  // one flush. stored[i] tells whether texts[i] is in the file, whole.
  // Null texts are refused.
  void LogBatch(const wchar_t* const* texts, size_t count, bool* stored);
  // Log, unless thread `holder` holds the lock (false at once) or
  // another thread holds it for longer than waitMs (false then). Text only.
  bool TryLog(const wchar_t* text, ThreadId holder, unsigned long waitMs);
  // The file this engine writes: its path, or this process's sibling of it.
  std::wstring LivePath() const { return livePath_; }

 protected:
  // One record, now; the lock is held.
  virtual bool WriteRecord(const wchar_t* text);

 private:
  struct PendingUndo {
    bool pending = false;
    std::wstring path;
    int64_t sizeBefore = 0;
    bool created = false;
  };

  // Takes the lock and writes a batch of queued records.
  void WriteBatch(QueuedRecord* first) override;
  // A record's text as its caller prepares it; see PreparedRecord.
  struct PreparedRecord;
  static void Prepare(const wchar_t* text, PreparedRecord* prepared);
  // Writes records with the lock held: all under one clock
  // reading, each group up to the record that crosses the rotation limit in
  // one write and one flush, then the rotation.
  void WriteRecords(QueuedRecord* first);
  LogTime Now() { return clock_ ? clock_() : localClock_.Now(); }
  // Opens the live file, or this process's sibling when another holds it.
  bool OpenLiveFile();
  // Puts right an archive step a killed writer left; false while it cannot
  // be done yet, and then no record may be written.
  bool ResolveArchiveNote();
  // Brings the file back to its last good state; false when it cannot be had
  // yet, and then no record may be written.
  bool Repair();
  // Writes the byte-order mark and, when asked, the banner at the end.
  bool StartFile();
  void Rotate();
  // Copies the live file's good bytes into the archive of this moment. On
  // failure the archive is put back as it was.
  bool ArchiveLiveFile();
  void TryUndoArchive();
  // After an archive holds the whole live file: empty it and start it anew.
  void ResetLiveFile();
  void WriteByteOrderMark();
  // Writes a banner piece (no record header); a failure sets writeFailed_.
  void WriteText(const wchar_t* text) override;

  Lock lock_;
  wchar_t* path_ = nullptr;
  FileEx file_;
  int systemInfo_ = 0;
  unsigned int crashReportOption_ = 0;
  int archiveOnOpen_ = 0;

  FileSystem& files_;
  int64_t rotationLimit_;
  std::function<LogTime()> clock_;  // empty: localClock_
  LocalClock localClock_;
  RecordTimeText timeText_;
  GroupCommit queue_;
  unsigned long processId_;
  std::wstring livePath_;
  int64_t goodSize_ = 0;        // the file's length up to its last whole record
  bool dirty_ = false;          // bytes past goodSize_ may be there
  bool needsStart_ = false;     // the byte-order mark (and banner) are still to come
  bool startBanner_ = false;
  bool writeFailed_ = false;    // a WriteText or mark since the last check failed
  int64_t nextRotationAt_ = 0;  // after a failed rotation: the size that tries again
  PendingUndo undo_;
  bool noteResolved_ = true;    // no archive step of a killed writer is left to put right
  bool noteWritten_ = false;    // this engine wrote an archive note
};
