/*
 * Checks three folder settings. The font cache folder and the resource folder are read through
 * getters that take a buffer with no size. The protected folder is read through a getter that
 * takes a capacity and returns lengths. A refused value leaves the last accepted one in place.
 * Values that only a newly loaded library shows, and the message SetAppResourcePath prints on each
 * refusal, are checked by scenarios run in a separate process.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qk_settings.h"
#include "settings_test_support.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

using qktest::U;

// A non-zero filler that marks units the getter is not allowed to touch.
constexpr unsigned short kGuard = 0xCCCC;

// Calls a getter with an unsized buffer of `units` units followed by guards,
// and checks that it wrote a terminated string within the room it may use.
template <class Getter>
std::wstring ReadInto(Getter getter, size_t units) {
  // The 64 extra units catch any write past the room the getter may use.
  std::vector<unsigned short> buffer(units + 64, kGuard);
  getter(buffer.data());
  size_t length = 0;
  while (length < units && buffer[length] != 0) ++length;
  EXPECT_LT(length, units) << "no terminator within " << units << " units";
  for (size_t i = units; i < buffer.size(); ++i)
    EXPECT_EQ(buffer[i], kGuard) << "written past " << units << " units";
  return std::wstring(buffer.begin(), buffer.begin() + static_cast<long>(length));
}

// 2048 and 1536 units are the room each getter may fill, and so the size of the buffer it is read
// into.
std::wstring ResourceFolder() { return ReadInto(GetAppResourcePath, 2048); }
std::wstring FontCacheFolder() { return ReadInto(GetFontCachePath, 1536); }

TEST(PathSettings, FontCacheFolderKeepsWhatFitsAndRefusesTheRest) {
  SetFontCachePath(U(L"C:\\Cache\\Fonts"));
  EXPECT_EQ(FontCacheFolder(), L"C:\\Cache\\Fonts");

  SetFontCachePath(nullptr);
  // Null and the empty string are both refused, so the earlier folder is still read back.
  SetFontCachePath(U(L""));
  EXPECT_EQ(FontCacheFolder(), L"C:\\Cache\\Fonts");

  const std::wstring longest(1535, L'f');  // with its terminator, the whole buffer
  SetFontCachePath(U(longest));
  EXPECT_EQ(FontCacheFolder(), longest);
  // Any folder that would need 1537 units or more with its terminator is refused, not cut short,
  // so the 1535-unit folder stays.
  for (size_t units : {1536u, 1537u, 100000u}) {
    SetFontCachePath(U(std::wstring(units, L'g')));
    EXPECT_EQ(FontCacheFolder(), longest) << units << " units";
  }
  GetFontCachePath(nullptr);  // ignored
}

TEST(PathSettings, ResourceFolderRefusalsKeepTheLastAcceptedValue) {
  // A declared length of 6 equals the folder's length and is accepted.
  SetAppResourcePath(U(L"D:\\Res"), 6);
  EXPECT_EQ(ResourceFolder(), L"D:\\Res");
  const std::wstring full(1024, L'r');
  SetAppResourcePath(U(full), 1024);
  EXPECT_EQ(ResourceFolder(), full);

  const std::wstring tooLong(1025, L's');
  const std::wstring huge(5000, L'h');  // would overrun the 2048-unit folder
  const struct {
    const wchar_t* path;
    int length;
  } refused[] = {
      {nullptr, 10},          {L"", 10},           {tooLong.c_str(), 1025},
      {L"E:\\x", 1025},       {L"E:\\longer", 3},  {L"E:\\x", 0},
      {L"E:\\x", -1},         {huge.c_str(), 1024},
  };
  // Refused here: a null or empty path, a declared length above 1024 or at most 0, and a path
  // longer than its declared length, such as "E:\\longer" (9 units) declared as 3, or 5000 units
  // declared as 1024.
  for (const auto& r : refused) {
    SetAppResourcePath(U(r.path), r.length);
    EXPECT_EQ(ResourceFolder(), full) << "declared length " << r.length;
  }

  // The declared length is a limit, not the path's length.
  SetAppResourcePath(U(L"F:\\ok"), 1024);
  EXPECT_EQ(ResourceFolder(), L"F:\\ok");
  GetAppResourcePath(nullptr);  // ignored
}

TEST(PathSettings, ProtectedFolderAnswersLengthsAndNeedsRoomForTheTerminator) {
  // The two calls after this one are refused, so 9 stays the stored length.
  SetProtectedPath(U(L"C:\\Secret"));  // 9 units
  SetProtectedPath(nullptr);
  SetProtectedPath(U(L""));
  // A null buffer with capacity 0 asks for the length, counted without the terminator.
  EXPECT_EQ(GetProtectedPath(nullptr, 0), 9);

  const struct {
    int capacity;
    int result;
  } cases[] = {{-5, -1}, {0, -1}, {9, -1}, {10, 9}, {64, 9}};
  for (const auto& c : cases) {
    std::vector<unsigned short> buffer(80, kGuard);
    EXPECT_EQ(GetProtectedPath(buffer.data(), c.capacity), c.result) << c.capacity;
    // A refusal writes nothing, so guards are checked from unit 0; a success writes exactly the 9
    // units and the terminator.
    size_t written = c.result < 0 ? 0 : 10;
    if (written > 0) {
      EXPECT_EQ(std::wstring(buffer.begin(), buffer.begin() + 9), L"C:\\Secret");
      EXPECT_EQ(buffer[9], 0);
    }
    for (size_t i = written; i < buffer.size(); ++i)
      ASSERT_EQ(buffer[i], kGuard) << "capacity " << c.capacity << " wrote unit " << i;
  }

  // 40000 units would be refused by the other two folders; this one stores it and reads it back
  // whole.
  const std::wstring deep(40000, L'p');  // any length
  SetProtectedPath(U(deep));
  std::vector<unsigned short> buffer(deep.size() + 1);
  EXPECT_EQ(GetProtectedPath(buffer.data(), static_cast<int>(buffer.size())), 40000);
  EXPECT_EQ(std::wstring(buffer.begin(), buffer.end() - 1), deep);
}

// ---- What only a fresh copy of the DLL shows ----

QK_SCENARIO(settings_at_load) {
  using qktest::Report;
  // Runs in a freshly loaded library, so these are the values before any setter was called.
  std::vector<unsigned short> path(512, 0);
  ctx.Proc<decltype(&GetAppPath)>("GetAppPath")(path.data());
  Report("app_path", qktest::Wide(path.data()));
  std::vector<unsigned short> resource(2048, 0);
  ctx.Proc<decltype(&GetAppResourcePath)>("GetAppResourcePath")(resource.data());
  Report("resource_is_app_path", qktest::Wide(resource.data()) == qktest::Wide(path.data()));
  // Filled non-zero so that a getter writing nothing can't pass as an empty folder.
  std::vector<unsigned short> fonts(1536, 0xCCCC);
  ctx.Proc<decltype(&GetFontCachePath)>("GetFontCachePath")(fonts.data());
  Report("font_cache_empty", fonts[0] == 0);

  auto getProtected = ctx.Proc<decltype(&GetProtectedPath)>("GetProtectedPath");
  unsigned short room[10];
  Report("protected_length", getProtected(nullptr, 0));
  Report("protected_into_10", getProtected(room, 10));

  // Outputs start at 9, and the device outputs below at &a, so an output the getter left untouched
  // would show in the report instead of the default.
  int a = 9, b = 9, c = 9, api = 9;
  ctx.Proc<decltype(&GetGpuEncodeType)>("GetGpuEncodeType")(&a, &b, &c);
  Report("gpu_encode", std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));
  ctx.Proc<decltype(&GetZOVCurrentOpenclWhichAPI)>("GetZOVCurrentOpenclWhichAPI")(&api);
  Report("opencl_api", api);
  Report("inter_black_list", ctx.Proc<decltype(&GetInterBackList)>("GetInterBackList")());
  Report("playdump_speed", ctx.Proc<decltype(&GetPlaydumpSpeed)>("GetPlaydumpSpeed")());
  Report("card_type", ctx.Proc<decltype(&GetWinAtiVideoCardType)>("GetWinAtiVideoCardType")());
  Report("use_default_d3d9", ctx.Proc<decltype(&UseDefaultD3D9Ex)>("UseDefaultD3D9Ex")());

  void* devices[3] = {&a, &a, &a};
  ctx.Proc<decltype(&GetOpenclD3D9Device)>("GetOpenclD3D9Device")(&devices[0]);
  ctx.Proc<decltype(&GetOpenclD3D10Device)>("GetOpenclD3D10Device")(&devices[1]);
  ctx.Proc<decltype(&GetOpenclD3D11Device)>("GetOpenclD3D11Device")(&devices[2]);
  Report("devices_null", devices[0] == nullptr && devices[1] == nullptr && devices[2] == nullptr);
  Report("app_setting_info_null",
         ctx.Proc<decltype(&GetAppSettingDeviceInfo)>("GetAppSettingDeviceInfo")() == nullptr);
  Report("app_setting_vendor", ctx.Proc<decltype(&GetAppSettingVendorID)>("GetAppSettingVendorID")());

  // Only the lock's address is used here, so the check is that every call returns the same
  // non-null pointer.
  auto lock = ctx.Proc<void* (*)()>("GetD3DLock");
  Report("lock_same", lock() != nullptr && lock() == lock());
  return 0;
}

TEST(PathSettingsScenario, ValuesAtLoad) {
  qktest::TempDir dir;
  // The test expects the application path reported at load to equal the folder passed here.
  auto result = qktest::RunScenario("settings_at_load", dir / L"app");
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  EXPECT_EQ(figures["app_path"], qktest::Utf8((dir / L"app").wstring()));
  const std::map<std::string, std::string> expected = {
      {"resource_is_app_path", "1"}, {"font_cache_empty", "1"},
      {"protected_length", "0"},     {"protected_into_10", "-1"},
      {"gpu_encode", "0,0,0"},       {"opencl_api", "-1"},
      {"inter_black_list", "0"},     {"playdump_speed", "1"},
      {"card_type", "-1"},           {"use_default_d3d9", "1"},
      {"devices_null", "1"},         {"app_setting_info_null", "1"},
      {"app_setting_vendor", "65535"}, {"lock_same", "1"},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(figures[name], value) << name;
}

QK_SCENARIO(resource_path_refusals) {
  auto set = ctx.Proc<decltype(&SetAppResourcePath)>("SetAppResourcePath");
  auto get = ctx.Proc<decltype(&GetAppResourcePath)>("GetAppResourcePath");
  std::vector<unsigned short> folder(2048, 0);
  set(nullptr, 5);  // refused before any value: the library folder stands
  get(folder.data());
  std::wstring before = qktest::Wide(folder.data());
  set(U(L"D:\\Resources"), 12);
  set(U(L""), 5);
  set(U(L"E:\\Other"), 1025);
  set(U(L"E:\\Other"), 4);
  // Flushing, then ending the line, puts the reports below on lines of their own after the four
  // refusal messages, which carry no line end.
  fflush(stdout);
  printf("\n");
  get(folder.data());
  qktest::Report("before", before);
  qktest::Report("after", qktest::Wide(folder.data()));
  return 0;
}

TEST(PathSettingsScenario, RefusedResourceFolderPrintsTheMessageEachTime) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("resource_path_refusals", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  const std::string message = "SetAppResourcePath os version > 10.9";
  // Four refusals, no line end of their own: the scenario's own line end follows.
  ASSERT_GT(result.output.size(), 4 * message.size());
  EXPECT_EQ(result.output.substr(0, 4 * message.size()), message + message + message + message);
  EXPECT_TRUE(result.output[4 * message.size()] == '\r' || result.output[4 * message.size()] == '\n')
      << result.output;
  auto figures = qktest::ParseReport(result.output);
  // Before any value is accepted, the resource folder is the application path, which here is the
  // scenario's folder.
  EXPECT_EQ(figures["before"], qktest::Utf8(dir.path().wstring()));
  EXPECT_EQ(figures["after"], "D:\\Resources");
}

}  // namespace
