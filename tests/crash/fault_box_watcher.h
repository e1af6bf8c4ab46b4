// Watches for the "Application Fault" box on a thread of its own, reads it
// from the real window, and presses OK, so that a test that shows the box
// never waits for a user. Headless Wine shows no box: nothing is found.
#pragma once

#include <windows.h>

#include <string>
#include <thread>

namespace qktest {

struct FaultBoxSeen {
  bool found = false;
  std::wstring caption;
  std::wstring text;       // the message static (id 0xFFFF)
  int visibleButtons = 0;
  bool okButton = false;   // a visible IDOK button
  bool icon = false;       // an icon static holding an icon
  bool topmost = false;    // WS_EX_TOPMOST, as a system-modal box is
};

class FaultBoxWatcher {
 public:
  // Looks for the box for at most patienceMs.
  explicit FaultBoxWatcher(DWORD patienceMs);
  ~FaultBoxWatcher();
  FaultBoxWatcher(const FaultBoxWatcher&) = delete;
  FaultBoxWatcher& operator=(const FaultBoxWatcher&) = delete;

  // Waits for the watch to end; then what it saw.
  const FaultBoxSeen& Result();

 private:
  void Watch(DWORD patienceMs);

  HANDLE stop_;
  FaultBoxSeen seen_;
  std::thread thread_;
};

}  // namespace qktest
