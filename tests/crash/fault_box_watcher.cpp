/*
 * Watches on its own thread for a top-level window captioned "Application Fault", copies its
 * caption, message text, topmost style, visible buttons and icon into seen_, then posts an OK
 * command to close it. The constructor makes a manual-reset stop event and starts the thread.
 * Result joins the thread before handing back seen_, so the fields are read only after the watch
 * has ended. The destructor signals the event, so a watch still polling returns at its next wait,
 * then joins and closes the handle.
 */
#include "fault_box_watcher.h"

namespace qktest {

namespace {

constexpr wchar_t kCaption[] = L"Application Fault";
constexpr int kMessageStaticId = 0xFFFF;
constexpr DWORD kPollMs = 20;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

BOOL CALLBACK InspectChild(HWND child, LPARAM context) {
  auto* seen = reinterpret_cast<FaultBoxSeen*>(context);
  std::wstring kind = ClassOf(child);
  LONG style = GetWindowLongW(child, GWL_STYLE);
  if (_wcsicmp(kind.c_str(), L"Button") == 0 && IsWindowVisible(child)) {
    ++seen->visibleButtons;
    if (GetDlgCtrlID(child) == IDOK) seen->okButton = true;
  }
  if (_wcsicmp(kind.c_str(), L"Static") == 0 && (style & SS_TYPEMASK) == SS_ICON &&
      SendMessageW(child, STM_GETICON, 0, 0) != 0)
    seen->icon = true;
  return TRUE;
}

}  // namespace

// stop_ is declared before thread_, so the event exists before Watch first waits on it.
FaultBoxWatcher::FaultBoxWatcher(DWORD patienceMs)
    : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      thread_(&FaultBoxWatcher::Watch, this, patienceMs) {}

FaultBoxWatcher::~FaultBoxWatcher() {
  SetEvent(stop_);
  if (thread_.joinable()) thread_.join();
  CloseHandle(stop_);
}

const FaultBoxSeen& FaultBoxWatcher::Result() {
  if (thread_.joinable()) thread_.join();
  return seen_;
}

void FaultBoxWatcher::Watch(DWORD patienceMs) {
  // The wait time is counted in 20 ms steps, so a patience of 60000 allows at most 3000 polls.
  for (DWORD waited = 0; waited < patienceMs; waited += kPollMs) {
    HWND box = FindWindowW(nullptr, kCaption);
    if (box != nullptr) {
      seen_.found = true;
      wchar_t text[2048] = {};
      GetWindowTextW(box, text, 2048);
      seen_.caption = text;
      // The text is cleared so that a failed read of the message leaves it empty instead of
      // holding the caption.
      text[0] = L'\0';
      GetDlgItemTextW(box, kMessageStaticId, text, 2048);
      seen_.text = text;
      seen_.topmost = (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
      EnumChildWindows(box, InspectChild, reinterpret_cast<LPARAM>(&seen_));
      PostMessageW(box, WM_COMMAND, IDOK, 0);
      return;
    }
    // The wait both paces the polling and ends the watch as soon as the destructor sets the event.
    if (WaitForSingleObject(stop_, kPollMs) == WAIT_OBJECT_0) return;
  }
}

}  // namespace qktest
