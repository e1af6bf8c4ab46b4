// The process log when the folder beside the DLL cannot take it: it goes to
// the user's local application data, with the fault files and the crash
// reporter's attachments. Run by with_read_only_view.sh in a private mount
// namespace, where a folder is seen writable ($QKLOG_WRITABLE_VIEW) and
// read-only ($QKLOG_READ_ONLY_VIEW): the test puts the DLL copy through the
// first and the scenario loads it through the second. The local application
// data is a fresh folder per test, named to the shell through the registry of
// this run's own Wine prefix.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "../crash/captured_fault.h"
#include "log/fallback_log_folder.h"
#include "log_test_util.h"
#include "qk_crash.h"
#include "qk_log.h"
#include "support/child_report.h"
#include "support/import_patch.h"
#include "support/scenario.h"

namespace {

namespace fs = std::filesystem;
using namespace qktest;

const std::string kAccessViolation =
    "The thread tried to read from or write to a virtual address for which it does not have "
    "the appropriate access. \r\n";
constexpr wchar_t kShellFolders[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";

// ---- the child ------------------------------------------------------------

std::wstring g_boxText;

int WINAPI CaptureMessageBox(HWND, LPCWSTR text, LPCWSTR, UINT) {
  g_boxText = text != nullptr ? text : L"(null)";
  return IDOK;
}

using SenderCallback = bool (*)(unsigned int code, void* value1, void* value2);

// The files the crash reporter would attach: the stand-in's registered
// callback asked as the client asks it (count, then each path).
std::vector<std::wstring> Attachments() {
  std::vector<std::wstring> paths;
  HMODULE client = GetModuleHandleW(L"BugSplat64.dll");
  auto registered = reinterpret_cast<SenderCallback (*)()>(
      reinterpret_cast<void*>(GetProcAddress(client, "StandInRegisteredCallback")));
  SenderCallback callback = registered != nullptr ? registered() : nullptr;
  uint32_t count = 0;
  if (callback == nullptr || !callback(0x100, &count, nullptr)) return paths;
  for (uint32_t number = 1; number <= count; ++number) {
    HGLOBAL block = nullptr;
    if (!callback(0x1101, &block, reinterpret_cast<void*>(static_cast<uintptr_t>(number))))
      continue;
    paths.push_back(static_cast<const wchar_t*>(GlobalLock(block)));
    GlobalUnlock(block);
    GlobalFree(block);
  }
  return paths;
}

// Runs the steps given as arguments, in order:
//   files-off        SetFaultFilePaths(null, null)
//   init / init-crash  QKLogInit with crashReportOption 1 / 0
//   log              QKLog("hello")
//   folder           reports QKLogGetFolder as "folder"
//   fault            the exception filter on an access violation; reports the
//                    box's lines as "box"
//   attachments      reports each file the crash reporter gets as "attachment"
//   uninit           QKLogUninit
QK_SCENARIO(fallback_steps) {
  auto init = ctx.Proc<decltype(&QKLogInit)>("QKLogInit");
  auto uninit = ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit");
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  auto getFolder = ctx.Proc<decltype(&QKLogGetFolder)>("QKLogGetFolder");
  auto filter = ctx.Proc<decltype(&SEHExceptionFilter)>("SEHExceptionFilter");
  auto setPaths = ctx.Proc<decltype(&SetFaultFilePaths)>("SetFaultFilePaths");
  for (const std::wstring& step : ctx.args) {
    if (step == L"files-off") {
      setPaths(nullptr, nullptr);
    } else if (step == L"init" || step == L"init-crash") {
      init(nullptr, 0, 0, step == L"init" ? 1 : 0);
    } else if (step == L"log") {
      log(U(L"hello"));
    } else if (step == L"folder") {
      std::wstring folder(1024, L'\0');
      int length = getFolder(reinterpret_cast<QKWChar*>(&folder[0]), 1024);
      Report("folder", length > 0 ? folder.substr(0, static_cast<size_t>(length)) : L"");
    } else if (step == L"fault") {
      if (ReplaceImport(ctx.dll, "user32.dll", "MessageBoxW",
                        reinterpret_cast<void*>(&CaptureMessageBox)) == nullptr)
        return 4;
      Report("pid", static_cast<long long>(GetCurrentProcessId()));
      CapturedFault fault(EXCEPTION_ACCESS_VIOLATION);
      Report("filter", static_cast<long long>(filter(&fault.pointers)));
      for (size_t start = 0;;) {
        size_t end = g_boxText.find(L"\r\n", start);
        Report("box", g_boxText.substr(start, end - start));
        if (end == std::wstring::npos) break;
        start = end + 2;
      }
    } else if (step == L"attachments") {
      for (const std::wstring& path : Attachments()) Report("attachment", path);
    } else if (step == L"uninit") {
      uninit();
    } else {
      return 3;
    }
  }
  return 0;
}

// ---- the test side --------------------------------------------------------

std::wstring Environment(const wchar_t* name) {
  wchar_t value[1024] = {};
  DWORD units = GetEnvironmentVariableW(name, value, 1024);
  return units > 0 && units < 1024 ? value : L"";
}

fs::path View(const wchar_t* variable) {
  std::wstring unixPath = Environment(variable);
  return unixPath.empty() ? fs::path() : BuildOutputPath(Utf8(unixPath));
}

std::set<std::wstring> FilesUnder(const fs::path& folder) {
  std::set<std::wstring> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.insert(entry.path().lexically_relative(folder).wstring());
  return files;
}

std::string ReadText(const fs::path& file) {
  std::vector<unsigned char> bytes = ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

std::vector<std::string> Narrow(const std::vector<std::wstring>& texts) {
  std::vector<std::string> narrow;
  for (const std::wstring& text : texts) narrow.push_back(Utf8(text));
  return narrow;
}

// The shell's local application data, for as long as it lives: a fresh folder.
class LocalAppDataRedirect {
 public:
  explicit LocalAppDataRedirect(const fs::path& folder) {
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                      &key_) != ERROR_SUCCESS)
      return;
    DWORD bytes = sizeof old_;
    had_ = RegQueryValueExW(key_, L"Local AppData", nullptr, &type_,
                            reinterpret_cast<BYTE*>(old_), &bytes) == ERROR_SUCCESS;
    oldBytes_ = bytes;
    std::wstring value = folder.wstring();
    set_ = RegSetValueExW(key_, L"Local AppData", 0, REG_EXPAND_SZ,
                          reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
  }
  ~LocalAppDataRedirect() {
    if (key_ == nullptr) return;
    if (had_)
      RegSetValueExW(key_, L"Local AppData", 0, type_, reinterpret_cast<const BYTE*>(old_),
                     oldBytes_);
    else
      RegDeleteValueW(key_, L"Local AppData");
    RegCloseKey(key_);
  }
  bool set() const { return set_; }

 private:
  HKEY key_ = nullptr;
  wchar_t old_[1024] = {};
  DWORD type_ = REG_EXPAND_SZ;
  DWORD oldBytes_ = 0;
  bool had_ = false;
  bool set_ = false;
};

// One library folder per test: `writable_` to put files in, `library_` (the
// same folder, read-only) for the scenario to load the DLL from.
class ReadOnlyLibrary : public testing::Test {
 protected:
  void SetUp() override {
    fs::path writableView = View(L"QKLOG_WRITABLE_VIEW");
    fs::path readOnlyView = View(L"QKLOG_READ_ONLY_VIEW");
    ASSERT_FALSE(writableView.empty() || readOnlyView.empty())
        << "run through with_read_only_view.sh";
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name)
      if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    writable_ = writableView / name;
    library_ = readOnlyView / name;
    fs::create_directories(writable_);
    fs::copy_file(BuiltDllPath(), writable_ / "QK_Log.dll");
    // The view refuses writes, as a standard user's Program Files does.
    std::error_code refused;
    EXPECT_FALSE(fs::create_directory(library_ / "probe", refused)) << "the view is writable";

    redirect_ = std::make_unique<LocalAppDataRedirect>(localAppData_.path());
    ASSERT_TRUE(redirect_->set());
    fallback_ = localAppData_ / "QK_Log" / "log_fallback_tests" / "Log";
  }

  // Runs the steps with the DLL loaded from `from` (the read-only view unless
  // a test says otherwise).
  ScenarioResult Run(const std::vector<std::wstring>& steps, const fs::path& from = {}) {
    RunOptions options;
    options.args = steps;
    options.copyDll = false;
    return RunScenario("fallback_steps", from.empty() ? library_ : from, options);
  }

  // The fallback folder as the library names it.
  std::wstring FallbackText() const { return fallback_.wstring() + L"\\"; }

  // The first record of the fallback log names `refused` and the Windows
  // error, in the system's words too; the others follow as ever.
  void ExpectFallbackLog(const fs::path& refused, DWORD expectedError,
                         const std::vector<std::wstring>& records) {
    std::wstring text = ReadUnits(fallback_ / "Log.txt");
    ASSERT_FALSE(text.empty()) << "no fallback log";
    EXPECT_EQ(text[0], L'\xFEFF');
    std::vector<std::wstring> lines = Lines(text.substr(1));
    ASSERT_FALSE(lines.empty());
    std::wsmatch m;
    std::wstring notice = MessageOf(lines[0]);
    ASSERT_TRUE(std::regex_match(notice, m, std::wregex(L".*Windows error (\\d+).*")))
        << Utf8(notice);
    DWORD error = static_cast<DWORD>(std::stoul(m[1].str()));
    EXPECT_EQ(error, expectedError);
    EXPECT_EQ(notice, FallbackNotice(refused.wstring(), error, SystemErrorText(error)));
    std::vector<std::wstring> rest;
    for (size_t i = 1; i < lines.size(); ++i) rest.push_back(MessageOf(lines[i]));
    EXPECT_EQ(rest, records);
  }

  fs::path writable_, library_, fallback_;
  TempDir localAppData_;
  std::unique_ptr<LocalAppDataRedirect> redirect_;
};

// What Wine answers for a read-only mount, as Windows does for a folder under
// Program Files that a standard user opens for writing.
constexpr DWORD kReadOnly = ERROR_ACCESS_DENIED;

const std::vector<std::wstring> kHelloRecords = {kBanner, L"", L"hello", kClosing, L""};

// With no Log folder beside the DLL and none allowed: the log, created with
// each level of its folder, starts with why it is where it is.
TEST_F(ReadOnlyLibrary, RecordsGoToTheFallbackAndTheFirstNamesTheCause) {
  ScenarioResult result = Run({L"init", L"log", L"folder", L"uninit"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ParseReport(result.output)["folder"], Utf8(FallbackText()));
  EXPECT_EQ(FilesUnder(localAppData_.path()),
            std::set<std::wstring>{L"QK_Log\\log_fallback_tests\\Log\\Log.txt"});
  ExpectFallbackLog(library_ / "Log", kReadOnly, kHelloRecords);
  EXPECT_EQ(FilesUnder(writable_), std::set<std::wstring>{L"QK_Log.dll"});
}

// A Log folder that exists but takes no file: its old log stays as it was,
// and the fallback is cleaned up by date as any log folder.
TEST_F(ReadOnlyLibrary, AnOldLogFolderThatTakesNothingIsLeftAsItWas) {
  fs::create_directories(writable_ / "Log");
  WriteText(writable_ / "Log" / "Log.txt", "old");
  fs::create_directories(fallback_);
  WriteText(fallback_ / "2020_01_02_03_04_05_Log.txt", "long gone");
  ScenarioResult result = Run({L"init", L"log", L"folder", L"uninit"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ParseReport(result.output)["folder"], Utf8(FallbackText()));
  ExpectFallbackLog(library_ / "Log", kReadOnly, kHelloRecords);
  EXPECT_EQ(FilesUnder(fallback_), std::set<std::wstring>{L"Log.txt"});
  EXPECT_EQ(ReadText(writable_ / "Log" / "Log.txt"), "old");
  EXPECT_EQ(FilesUnder(writable_), (std::set<std::wstring>{L"QK_Log.dll", L"Log\\Log.txt"}));
}

// Not only a read-only medium: a file named Log where the folder belongs.
TEST_F(ReadOnlyLibrary, AFileNamedLogInAWritableFolderSendsTheLogToo) {
  WriteText(writable_ / "Log", "not a folder");
  ScenarioResult result = Run({L"init", L"log", L"folder", L"uninit"}, writable_);
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ParseReport(result.output)["folder"], Utf8(FallbackText()));
  ExpectFallbackLog(writable_ / "Log", ERROR_PATH_NOT_FOUND, kHelloRecords);
  EXPECT_EQ(ReadText(writable_ / "Log"), "not a folder");
}

// A fault leaves its dump and report in the fallback, the box names those
// two, and the crash reporter is handed the fallback's files.
TEST_F(ReadOnlyLibrary, AFaultLeavesItsFilesInTheFallbackAndTheReporterGetsThem) {
  fs::copy_file(BuildOutputPath(QKLOG_BUGSPLAT_FULL), writable_ / "BugSplat64.dll");
  WriteText(writable_ / "CrashReport.ini",
            "[bug_splat]\r\nproduct_name=Product\r\nproduct_version=1.0\r\ndatabase_name=Db\r\n");
  ScenarioResult result = Run({L"init-crash", L"log", L"fault", L"attachments", L"uninit"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto values = ParseReport(result.output);
  EXPECT_EQ(values["filter"], "0");

  std::wstring dumpName;
  for (const std::wstring& name : FilesUnder(fallback_))
    if (name != L"Log.txt" && name != L"FaultReport.txt") dumpName = name;
  const std::wregex named(L"\\d{4}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_\\d{2}_Fault_(\\d+)\\.dmp");
  std::wsmatch m;
  ASSERT_TRUE(std::regex_match(dumpName, m, named)) << Utf8(dumpName);
  EXPECT_EQ(Utf8(m[1].str()), values["pid"]);
  std::vector<unsigned char> dump = ReadBytes(fallback_ / dumpName);
  ASSERT_GE(dump.size(), 4u);
  EXPECT_EQ(std::string(dump.begin(), dump.begin() + 4), "MDMP");
  EXPECT_EQ(ReadText(fallback_ / "FaultReport.txt"), kAccessViolation);

  const std::wstring folder = FallbackText();
  EXPECT_EQ(ReportedValues(result.output, "box"),
            Narrow({L"Application Fault! ",
                    L"Please send the following two files to our support center:",
                    folder + L"FaultReport.txt", folder + dumpName}));
  std::vector<std::string> attachments = ReportedValues(result.output, "attachment");
  EXPECT_EQ(std::set<std::string>(attachments.begin(), attachments.end()),
            (std::set<std::string>{Utf8(folder + L"Log.txt"), Utf8(folder + L"FaultReport.txt"),
                                   Utf8(folder + dumpName)}));
  EXPECT_EQ(attachments.size(), 3u);
  ExpectFallbackLog(library_ / "Log", kReadOnly, kHelloRecords);
  EXPECT_EQ(FilesUnder(writable_),
            (std::set<std::wstring>{L"QK_Log.dll", L"BugSplat64.dll", L"CrashReport.ini"}));
}

// The host's choice of fault files, here none, holds in the fallback too.
TEST_F(ReadOnlyLibrary, TheHostsChoiceOfFaultFilesStays) {
  ScenarioResult result = Run({L"files-off", L"init", L"fault", L"uninit"});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(ReportedValues(result.output, "box"),
            (std::vector<std::string>{"Application Fault! ",
                                      "Please send the following two files to our support center:",
                                      "", ""}));
  EXPECT_EQ(FilesUnder(fallback_), std::set<std::wstring>{L"Log.txt"});
}

}  // namespace
