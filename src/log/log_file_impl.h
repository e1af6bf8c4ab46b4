// LogFileImpl: the engine behind every log. Owns one UTF-16 log file, opens
// it (cleaning up the folder and archiving as asked), writes time-stamped
// records and rotates the file past 5 MiB into a time-stamped archive.
//
// Every write and rotation happens under the engine's critical section. Log
// content is never dropped: when an archive cannot be made, the live file is
// kept as it is and rotation is tried again after a later record.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "log/file_ex.h"

class LogFileImpl {
 public:
  static constexpr int64_t kRotationLimit = 5242880;  // bytes
  static constexpr uint32_t kMessageLimitBytes = 4096;

  // A null or empty path leaves the engine closed for good.
  LogFileImpl(const wchar_t* path, int systemInfo, int archiveOnOpen,
              unsigned int crashReportOption);
  virtual ~LogFileImpl();

  LogFileImpl(const LogFileImpl&) = delete;
  LogFileImpl& operator=(const LogFileImpl&) = delete;

  bool Open();
  bool IsOpen() { return file_.handle() != nullptr; }
  // One record; a null text writes the memory status line. Never throws.
  void Log(const wchar_t* text);

 protected:
  virtual void WriteRecord(const wchar_t* text);

 private:
  // Copies the whole live file into a new or existing archive of this moment.
  // True only when every byte reached the archive.
  bool ArchiveLiveFile();
  void WriteByteOrderMark();
  // Writes a banner piece (no record header).
  void WriteText(const wchar_t* text);

  // System information banner and memory status line (system_info.cpp).
  void WriteSystemInfo();
  void WriteProcessorInfo();
  void WriteMemoryStatus();
  void WriteOsInfo();
  void WriteScreenMetrics();
  void WriteLanguage();
  void GetDisplayCardInfo();

  CRITICAL_SECTION lock_;
  wchar_t* path_ = nullptr;
  FileEx file_;
  int systemInfo_ = 0;
  unsigned int crashReportOption_ = 0;
  int archiveOnOpen_ = 0;
};
