// The bridge's answers to the client, in this process: no QKLogInit runs here,
// so the log folder is empty and a count request lists the current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/library_folder.h"
#include "crash_client/bugsplat_proxy.h"
#include "crash_client/client_abi.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::TempDir;

const HGLOBAL kUntouched = reinterpret_cast<HGLOBAL>(uintptr_t{0x5EED});
constexpr uint32_t kUntouchedCount = 0xC0FFEE;

int g_hookCalls = 0;
int CountingHook() { return ++g_hookCalls; }

struct PathAnswer {
  bool answered = false;
  bool handedOver = false;  // a block was stored for the client
  std::wstring path;
};

// One path request, as the client makes it; frees the block as the client does.
PathAnswer AskPath(uint64_t value2) {
  HGLOBAL block = kUntouched;
  PathAnswer answer;
  answer.answered = BugSplatProxy::OnSenderCallback(
      kClientPathRequest, &block, reinterpret_cast<void*>(static_cast<uintptr_t>(value2)));
  answer.handedOver = block != kUntouched;
  if (answer.handedOver && block != nullptr) {
    EXPECT_EQ(GlobalSize(block), kClientPathUnits * sizeof(wchar_t));
    if (const auto* text = static_cast<const wchar_t*>(GlobalLock(block))) {
      answer.path.assign(text, wcsnlen(text, kClientPathUnits));
      GlobalUnlock(block);
    }
    GlobalFree(block);
  }
  return answer;
}

struct CountAnswer {
  bool answered = false;
  uint32_t count = kUntouchedCount;
};

CountAnswer AskCount() {
  CountAnswer answer;
  answer.answered = BugSplatProxy::OnSenderCallback(kClientCountRequest, &answer.count, nullptr);
  return answer;
}

// folder + name of each file (not folder) in the order the folder lists them.
std::vector<std::wstring> FilesInListingOrder(const fs::path& folder, const std::wstring& prefix) {
  std::vector<std::wstring> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (!entry.is_directory()) files.push_back(prefix + entry.path().filename().wstring());
  return files;
}

// Makes a folder the current one for the test's span.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : previous_(fs::current_path()) {
    fs::current_path(folder);
  }
  ~InFolder() { fs::current_path(previous_); }

 private:
  fs::path previous_;
};

class BugSplatCallback : public testing::Test {
 protected:
  void SetUp() override {
    g_hookCalls = 0;
    TheBugSplatProxy().SetHook(&CountingHook);
  }
  void TearDown() override { TheBugSplatProxy().SetHook(nullptr); }

  TempDir dir_;
  std::wstring Prefix() const { return dir_.path().wstring() + L"\\"; }
};

TEST_F(BugSplatCallback, MissingFolderCollectsNothing) {
  qktest::WriteText(dir_ / "a.txt", "a");
  ASSERT_EQ(BugSplatProxy::CollectFiles(Prefix()), 1);
  EXPECT_EQ(BugSplatProxy::CollectFiles(Prefix() + L"missing\\"), 0);
  EXPECT_FALSE(AskPath(1).answered);  // the earlier list is gone
}

// The file number is the low 32 bits of value2, signed, from 1 to the count;
// any other number is refused before anything is allocated.
TEST_F(BugSplatCallback, PathRequestNumbers) {
  qktest::WriteText(dir_ / "a.txt", "a");
  qktest::WriteText(dir_ / "b.txt", "b");
  std::vector<std::wstring> files = FilesInListingOrder(dir_.path(), Prefix());
  ASSERT_EQ(BugSplatProxy::CollectFiles(Prefix()), 2);

  struct Case {
    uint64_t value2;
    int offered;  // 0: refused, else the file number answered
  };
  const Case cases[] = {
      {0, 0},           {1, 1}, {2, 2}, {3, 0}, {0xFFFFFFFF, 0} /* -1 */, {0x80000001, 0},
      {0x100000002, 2} /* high bits ignored */, {0xFFFFFFFF00000001, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value2);
    PathAnswer answer = AskPath(c.value2);
    EXPECT_EQ(answer.answered, c.offered != 0);
    EXPECT_EQ(answer.handedOver, c.offered != 0);
    if (c.offered != 0) {
      EXPECT_EQ(answer.path, files[static_cast<size_t>(c.offered) - 1]);
    }
  }
  EXPECT_EQ(g_hookCalls, static_cast<int>(std::size(cases)));
}

// 259 units and the terminator fill the 260-unit block; 260 units do not fit
// and are refused with nothing handed over.
TEST_F(BugSplatCallback, PathThatDoesNotFitTheBlockIsRefused) {
  // A longer spelling of the same folder makes long paths out of short names.
  std::wstring prefix = Prefix();
  while (prefix.size() < 200) prefix += L".\\";
  for (size_t length : {259u, 260u})
    qktest::WriteText(dir_ / std::wstring(length - prefix.size(), L'n'), "x");

  std::vector<std::wstring> files = FilesInListingOrder(dir_.path(), prefix);
  ASSERT_EQ(BugSplatProxy::CollectFiles(prefix), 2);
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].size());
    PathAnswer answer = AskPath(i + 1);
    bool fits = files[i].size() < kClientPathUnits;
    EXPECT_EQ(answer.answered, fits);
    EXPECT_EQ(answer.handedOver, fits);
    if (fits) {
      EXPECT_EQ(answer.path, files[i]);
    }
  }
}

// Before QKLogInit the log folder is empty, so the search runs in the current
// folder; each count request lists it afresh and path requests keep to the
// last list.
TEST_F(BugSplatCallback, CountRequestListsTheFolderAfresh) {
  ASSERT_EQ(LogFolder()[0], L'\0');
  fs::create_directories(dir_ / "only" / "sub");
  {
    InFolder inside(dir_ / "only");
    CountAnswer none = AskCount();
    EXPECT_FALSE(none.answered);
    EXPECT_EQ(none.count, kUntouchedCount);

    qktest::WriteText(dir_ / "only" / "first.txt", "1");
    CountAnswer one = AskCount();
    EXPECT_TRUE(one.answered);
    EXPECT_EQ(one.count, 1u);
    EXPECT_EQ(AskPath(1).path, L"first.txt");

    qktest::WriteText(dir_ / "only" / "second.txt", "2");
    PathAnswer late = AskPath(2);
    EXPECT_FALSE(late.answered);
    EXPECT_FALSE(late.handedOver);

    CountAnswer two = AskCount();
    EXPECT_TRUE(two.answered);
    EXPECT_EQ(two.count, 2u);
    EXPECT_TRUE(AskPath(2).answered);
  }
  EXPECT_EQ(g_hookCalls, 3);  // path requests only
}

TEST_F(BugSplatCallback, OtherCodesAreRefused) {
  qktest::WriteText(dir_ / "a.txt", "a");
  ASSERT_EQ(BugSplatProxy::CollectFiles(Prefix()), 1);
  for (unsigned int code : {0x0u, 0xFFu, 0x101u, 0x1100u, 0x1102u, 0x1101u << 16, 0xFFFFFFFFu}) {
    SCOPED_TRACE(code);
    HGLOBAL block = kUntouched;
    EXPECT_FALSE(BugSplatProxy::OnSenderCallback(code, &block, reinterpret_cast<void*>(1)));
    EXPECT_EQ(block, kUntouched);
  }
  EXPECT_EQ(g_hookCalls, 0);
}

TEST(BugSplatSettings, ReadsSectionBugSplatOnly) {
  TempDir dir;
  fs::path ini = dir / "CrashReport.ini";
  qktest::WriteText(ini, "[other]\r\nmail=elsewhere\r\n[bug_splat]\r\nproduct_name = Editor \r\n"
                         "empty=\r\nlong=" + std::string(300, 'v') + "\r\n");
  struct Case {
    const wchar_t* key;
    std::wstring value;
  };
  const Case cases[] = {{L"product_name", L"Editor"},
                        {L"mail", L""},
                        {L"empty", L""},
                        {L"long", std::wstring(259, L'v')}};
  for (const Case& c : cases)
    EXPECT_EQ(BugSplatProxy::ReadSetting(ini.c_str(), c.key), c.value) << c.key;
}

}  // namespace
