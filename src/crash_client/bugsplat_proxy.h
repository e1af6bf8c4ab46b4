// The bridge to the crash-reporting client: whether one client sender exists
// in the process, how it is configured, and the files it attaches to a report.
//
// Not thread-safe: Init runs under QKLogInit's lock, the exports that steer
// the bridge are called from one thread at a time, and OnSenderCallback runs
// on whatever thread the client picks. A path request reads the attachment
// list that the last count request filled.
#pragma once

#include <string>
#include <vector>

class ClientSender;

class BugSplatProxy {
 public:
  using Hook = int (*)();

  BugSplatProxy() = default;
  // Releases the settings path only: a sender stays armed until the process
  // ends.
  virtual ~BugSplatProxy();

  BugSplatProxy(const BugSplatProxy&) = delete;
  BugSplatProxy& operator=(const BugSplatProxy&) = delete;

  // Arms crash reporting from the settings file (section "bug_splat"); true
  // when a sender was created. The first call remembers the file for Reset.
  // False, with the proxy unchanged, when "product_name", "product_version"
  // or "database_name" is empty or missing; false with no sender when the
  // client cannot be bound.
  bool Init(const wchar_t* settingsFile, unsigned int reportFlags);
  // Removes the sender and, unless reportFlags is -2, arms again from the
  // remembered settings file.
  void Reset(int reportFlags);
  // Calls the hook, then has the sender (if any) send a report.
  void CreateReport();
  // Always true.
  bool SetHook(Hook hook);
  bool Armed() const { return sender_ != nullptr; }

  // The callback the client asks through: kClientCountRequest lists the
  // process log folder afresh, kClientPathRequest hands out one path of that
  // list in a new GlobalAlloc block that the client frees. False for any
  // failure, for a number outside the list, for a path that does not fit the
  // block, and for any other code.
  static bool OnSenderCallback(unsigned int code, void* value1, void* value2);
  // Replaces the attachment list with folder + name of every file (not
  // folder) that a search of folder + "*.*" returns, in its order; folder
  // ends with a separator (or is empty: the current folder). Returns the count.
  static int CollectFiles(const std::wstring& folder);
  // One value of section "bug_splat"; empty when missing; at most 259 units.
  static std::wstring ReadSetting(const wchar_t* settingsFile, const wchar_t* key);

 private:
  ClientSender* sender_ = nullptr;
  std::wstring settingsPath_;

  static Hook hook_;
  static std::vector<std::wstring> attachments_;
};

// The one bridge of the process.
BugSplatProxy& TheBugSplatProxy();

// The crash-report flags that SetBugSplatActiveDialog keeps (4 until changed).
unsigned int CrashReportFlags();
