// The fallback log folder's name, the notice that opens a fallback log, and
// the system's words for an error.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "log/fallback_log_folder.h"

namespace {

TEST(FallbackLogFolder, IsTheProgramsNameWithoutExtensionUnderLocalAppData) {
  struct Case {
    const wchar_t* localAppData;
    const wchar_t* program;
    const wchar_t* folder;  // empty: no fallback
  } const cases[] = {
      {L"C:\\Users\\ann\\AppData\\Local", L"C:\\Program Files\\Editor\\Editor.exe",
       L"C:\\Users\\ann\\AppData\\Local\\QK_Log\\Editor\\Log\\"},
      // A separator at the end is not doubled.
      {L"C:\\Users\\ann\\AppData\\Local\\", L"C:\\Apps\\editor.exe",
       L"C:\\Users\\ann\\AppData\\Local\\QK_Log\\editor\\Log\\"},
      // Only the last extension goes; a dot in a folder name is no extension.
      {L"D:\\L", L"C:\\Editor 2.1\\Editor.Pro.exe", L"D:\\L\\QK_Log\\Editor.Pro\\Log\\"},
      {L"D:\\L", L"C:\\Editor 2.1\\Editor", L"D:\\L\\QK_Log\\Editor\\Log\\"},
      {L"D:\\L", L"C:/mixed/Editor.exe", L"D:\\L\\QK_Log\\Editor\\Log\\"},
      {L"D:\\L", L"Editor.exe", L"D:\\L\\QK_Log\\Editor\\Log\\"},
      // A name that starts with its only dot is kept whole.
      {L"D:\\L", L"C:\\x\\.hidden", L"D:\\L\\QK_Log\\.hidden\\Log\\"},
      {L"D:\\L", L"C:\\\x7F16\x8F91\\\x7F16\x8F91\x5668.exe", L"D:\\L\\QK_Log\\\x7F16\x8F91\x5668\\Log\\"},
      {L"", L"C:\\Apps\\Editor.exe", L""},
      {L"D:\\L", L"", L""},
      {L"D:\\L", L"C:\\Apps\\", L""},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(FallbackLogFolderFor(c.localAppData, c.program), c.folder);
  }
}

TEST(FallbackLogFolder, NoticeNamesTheFolderAndTheWindowsError) {
  EXPECT_EQ(FallbackNotice(L"C:\\Program Files\\Editor\\Log", 5, L"Access denied"),
            L"QK_Log::QKLogInit the library folder's Log [C:\\Program Files\\Editor\\Log] could "
            L"not be used, Windows error 5 (Access denied): the logs are kept in this folder "
            L"instead");
  EXPECT_EQ(FallbackNotice(L"E:\\Log", 12345, L""),
            L"QK_Log::QKLogInit the library folder's Log [E:\\Log] could not be used, Windows "
            L"error 12345: the logs are kept in this folder instead");
}

TEST(FallbackLogFolder, SystemErrorTextHasNoLineEnd) {
  for (DWORD error : {ERROR_ACCESS_DENIED, ERROR_PATH_NOT_FOUND, ERROR_WRITE_PROTECT}) {
    SCOPED_TRACE(error);
    std::wstring text = SystemErrorText(error);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find_first_of(L"\r\n"), std::wstring::npos);
    EXPECT_NE(text.back(), L' ');
    EXPECT_NE(text.back(), L'.');
  }
  EXPECT_EQ(SystemErrorText(0x2FFFFFFF), L"");  // no such message
}

}  // namespace
