// The fault box as a user sees it: run under a display (Xvfb), where the box
// is a real window. The watcher reads it and presses OK.
#include <windows.h>

#include <gtest/gtest.h>

#include "captured_fault.h"
#include "fault_box_watcher.h"
#include "qk_crash.h"

namespace {

TEST(FaultBox, ShowsTheFaultTextSystemModalUntilOk) {
  qktest::FaultBoxWatcher watcher(60000);
  qktest::CapturedFault fault(EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(SEHExceptionFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);

  const qktest::FaultBoxSeen& seen = watcher.Result();
  ASSERT_TRUE(seen.found) << "no \"Application Fault\" window appeared";
  EXPECT_EQ(seen.caption, L"Application Fault");
  EXPECT_EQ(seen.text,
            L"Application Fault! \r\nPlease send the following two files to our support "
            L"center:\r\n\r\n");
  EXPECT_TRUE(seen.topmost);  // MB_SYSTEMMODAL
  EXPECT_TRUE(seen.icon);     // MB_ICONERROR
  EXPECT_EQ(seen.visibleButtons, 1);  // MB_OK
  EXPECT_TRUE(seen.okButton);
}

}  // namespace
