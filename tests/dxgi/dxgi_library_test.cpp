#include "dxgi/dxgi_library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/proc_address.h"

namespace {

// Both callers end up with the one module the process has loaded, whichever
// asks first, and it stays loaded.
TEST(DxgiLibrary, OneHandleForBothSpellings) {
  HMODULE wide = DxgiLibraryW();
  ASSERT_NE(wide, nullptr);
  EXPECT_EQ(DxgiLibraryA(), wide);
  EXPECT_EQ(DxgiLibraryW(), wide);
  EXPECT_EQ(GetModuleHandleW(L"dxgi.dll"), wide);
  // Each caller's entry point is there.
  EXPECT_NE(GetProcAddress(wide, "CreateDXGIFactory"), nullptr);
  EXPECT_NE(GetProcAddress(wide, "CreateDXGIFactory1"), nullptr);
}

TEST(ProcAddress, FindsExportsAndRefusesNullModulesAndMissingNames) {
  using TickCount = DWORD(WINAPI*)();
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  TickCount tick = ProcAddress<TickCount>(kernel, "GetTickCount");
  ASSERT_NE(tick, nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(tick),
            reinterpret_cast<void*>(GetProcAddress(kernel, "GetTickCount")));
  EXPECT_EQ(ProcAddress<TickCount>(kernel, "NoSuchExportAnywhere"), nullptr);
  // GetProcAddress(null, ...) would search the program itself.
  EXPECT_EQ(ProcAddress<TickCount>(nullptr, "GetTickCount"), nullptr);
}

}  // namespace
