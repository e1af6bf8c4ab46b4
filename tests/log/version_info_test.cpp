// The DLL carries its version and product name for Explorer and installers.
#include <gtest/gtest.h>
#include <windows.h>

#include <vector>

#include "support/scenario.h"

namespace {

// Looks the name up only under the one language and code-page block named in the key. A missing
// key or a null value gives an empty string, so the FileDescription check fails when the entry is
// absent.
std::wstring StringValue(const std::vector<char>& block, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), &value, &length) || value == nullptr) return L"";
  return static_cast<const wchar_t*>(value);
}

TEST(VersionInfo, FileAndProductVersionAndNames) {
  std::wstring dll = qktest::BuiltDllPath().wstring();
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(dll.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(dll.c_str(), 0, size, block.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(8, 9));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(60, 0));
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(8, 9));
  EXPECT_EQ(fixed->dwProductVersionLS, MAKELONG(60, 0));

  EXPECT_EQ(StringValue(block, L"ProductName"), L"QK_Log");
  EXPECT_EQ(StringValue(block, L"FileVersion"), L"9.8.0.60");
  EXPECT_FALSE(StringValue(block, L"FileDescription").empty());
}

}  // namespace
