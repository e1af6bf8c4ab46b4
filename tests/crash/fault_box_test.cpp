// The fault box as a user sees it: run under a display (Xvfb), where the box
// is a real window. The watcher reads it and presses OK.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "captured_fault.h"
#include "fault_box_watcher.h"
#include "qk_crash.h"
#include "support/temp_dir.h"
#include "support/wide_text.h"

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

// With the fault files on, the box names the report, then the dump, and both
// exist by the time the user reads it.
TEST(FaultBox, NamesTheTwoFilesItWrote) {
  qktest::TempDir dir;
  std::filesystem::path dump = dir / "fault.dmp";
  std::filesystem::path report = dir / "FaultReport.txt";
  ASSERT_EQ(SetFaultFilePaths(qktest::U(dump.wstring()), qktest::U(report.wstring())), 1);
  bool bothExisted = false;
  {
    qktest::FaultBoxWatcher watcher(60000);
    qktest::CapturedFault fault(EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(SEHExceptionFilter(&fault.pointers), EXCEPTION_CONTINUE_SEARCH);
    const qktest::FaultBoxSeen& seen = watcher.Result();
    ASSERT_TRUE(seen.found) << "no \"Application Fault\" window appeared";
    EXPECT_EQ(seen.text, L"Application Fault! \r\nPlease send the following two files to our "
                         L"support center:\r\n" + report.wstring() + L"\r\n" + dump.wstring());
    bothExisted = std::filesystem::exists(dump) && std::filesystem::exists(report);
  }
  SetFaultFilePaths(nullptr, nullptr);
  EXPECT_TRUE(bothExisted);
}

}  // namespace
