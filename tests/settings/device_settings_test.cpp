/*
 * Checks the process-wide Direct3D device settings. Each SetOpenclD3D*Device stores a pointer that
 * its own getter returns, UseDefaultD3D9Ex reports whether no Direct3D 9 device is stored, and
 * GetD3DLock hands out one shared mutex. Two scenarios run in a separate process to see what
 * reading the Direct3D 9 device writes to the process log. That output depends on whether the log
 * is open and whether a device, even null, was given.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "qk_log.h"
#include "qk_settings.h"
#include "settings_test_support.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using qktest::U;

TEST(DeviceSettings, EachDeviceGetterAnswersItsOwnSetter) {
  int d3d9 = 0, d3d10 = 0, d3d11 = 0;
  SetOpenclD3D9Device(&d3d9);
  SetOpenclD3D10Device(&d3d10);
  SetOpenclD3D11Device(&d3d11);
  // Zero-initialised, so a getter that wrote nothing would leave null and fail the comparisons.
  void* got[3] = {};
  GetOpenclD3D9Device(&got[0]);
  GetOpenclD3D10Device(&got[1]);
  GetOpenclD3D11Device(&got[2]);
  EXPECT_EQ(got[0], &d3d9);
  EXPECT_EQ(got[1], &d3d10);
  EXPECT_EQ(got[2], &d3d11);
  EXPECT_FALSE(UseDefaultD3D9Ex());

  // Storing null makes UseDefaultD3D9Ex true again; since the settings are process-wide, the test
  // ends with all three devices null for later tests.
  SetOpenclD3D9Device(nullptr);
  GetOpenclD3D9Device(&got[0]);
  EXPECT_EQ(got[0], nullptr);
  EXPECT_TRUE(UseDefaultD3D9Ex());
  GetOpenclD3D9Device(nullptr);  // ignored
  GetOpenclD3D10Device(nullptr);
  GetOpenclD3D11Device(nullptr);
  SetOpenclD3D10Device(nullptr);
  SetOpenclD3D11Device(nullptr);
}

TEST(DeviceSettings, D3DLockIsOneProcessWideMutex) {
  std::mutex* lock = GetD3DLock();
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(GetD3DLock(), lock);
  std::lock_guard<std::mutex> hold(*lock);
  bool otherThreadGotIt = true;
  // The attempt runs on a second thread because calling try_lock on a std::mutex the same thread
  // holds is undefined; while this thread holds it, the other's try_lock fails.
  std::thread([&] { otherThreadGotIt = GetD3DLock()->try_lock(); }).join();
  EXPECT_FALSE(otherThreadGotIt);
}

// ---- The line reading the Direct3D 9 device leaves in the process log ----

constexpr wchar_t kD3D9Line[] = L"]  " L"    Info: [QK_Log-QK_Log] GetOpenclD3D9Device, From ZOV\r\n";

QK_SCENARIO(d3d9_device_log_line) {
  auto get = ctx.Proc<decltype(&GetOpenclD3D9Device)>("GetOpenclD3D9Device");
  auto set = ctx.Proc<decltype(&SetOpenclD3D9Device)>("SetOpenclD3D9Device");
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  int device = 0;
  void* out = &device;

  set(&device);
  get(&out);  // the process log is not open yet: nothing is written
  ctx.Proc<decltype(&QKLogInit)>("QKLogInit")(nullptr, 0, 0, 1);

  log(U(L"mark: given null"));
  set(nullptr);  // still counts as given
  out = &device;
  get(&out);
  // After a null was given, reading writes null into out, overwriting the address placed there
  // just before.
  qktest::Report("null_written", out == nullptr);
  log(U(L"mark: given device"));
  set(&device);
  get(&out);
  get(nullptr);
  qktest::Report("device_written", out == &device);
  ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit")();
  return 0;
}

QK_SCENARIO(d3d9_device_never_given) {
  auto get = ctx.Proc<decltype(&GetOpenclD3D9Device)>("GetOpenclD3D9Device");
  ctx.Proc<decltype(&QKLogInit)>("QKLogInit")(nullptr, 0, 0, 1);
  // Non-null to start, so the report shows the getter overwrote it with null when no device was
  // ever given.
  int sentinel = 0;
  void* out = &sentinel;
  get(&out);
  get(nullptr);
  qktest::Report("null_written", out == nullptr);
  ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit")();
  return 0;
}

TEST(DeviceSettingsScenario, ReadingAGivenD3D9DeviceIsLoggedEveryTime) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("d3d9_device_log_line", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  EXPECT_EQ(figures["null_written"], "1");
  EXPECT_EQ(figures["device_written"], "1");

  std::wstring log = qktest::ReadProcessLog(dir.path());
  size_t givenNull = log.find(L"mark: given null");
  size_t givenDevice = log.find(L"mark: given device");
  ASSERT_NE(givenNull, std::wstring::npos) << qktest::Utf8(log);
  ASSERT_NE(givenDevice, std::wstring::npos);
  // Zero lines before the first mark: the read made before QKLogInit left nothing in the log.
  EXPECT_EQ(qktest::Count(log.substr(0, givenNull), kD3D9Line), 0u);
  EXPECT_EQ(qktest::Count(log.substr(givenNull, givenDevice - givenNull), kD3D9Line), 1u);
  EXPECT_EQ(qktest::Count(log.substr(givenDevice), kD3D9Line), 2u);
}

TEST(DeviceSettingsScenario, ReadingBeforeAnyDeviceWritesNullAndLogsNothing) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("d3d9_device_never_given", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(qktest::ParseReport(result.output)["null_written"], "1");
  std::wstring log = qktest::ReadProcessLog(dir.path());
  // Without this, a log that was never written would also pass the zero-count check below.
  ASSERT_NE(log.find(L"QKLog Init"), std::wstring::npos) << "the log was not written";
  EXPECT_EQ(qktest::Count(log, L"GetOpenclD3D9Device"), 0u);
}

}  // namespace
