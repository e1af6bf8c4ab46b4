// Looking modules up in a symbol store: names and ids ignoring case, as
// Windows file names are, and names from a dump that would lead out of the
// store never looked up. (Adding and the command: tests/qklog/qklog_symbols_test.cpp.)
#include "readers/dump/symbol_store.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The same file: on Windows a lookup may come back spelled as asked, since
// its file system ignores case itself.
::testing::AssertionResult SameFile(const fs::path& found, const fs::path& expected) {
  std::error_code ec;
  if (!found.empty() && fs::equivalent(found, expected, ec)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << found << " is not " << expected;
}

void Touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  qktest::WriteText(file, "x");
}

TEST(SymbolStore, FindsNamesAndIdsIgnoringCase) {
  qktest::TempDir dir;
  fs::path store = dir / "store";
  Touch(store / "qk_log.dll" / "6b1ee8b31a6000" / "QK_LOG.DLL");
  Touch(store / "qk_log.dll" / "6b1ee8b31a6000" / "QK_Log.dll.debug");
  Touch(store / "QK_Log.dll.debug" / "9A9B5BCC2AC40927D6A9523CC114136E1" / "QK_Log.dll.debug");
  EXPECT_TRUE(SameFile(symstore::FindImage(store, "QK_Log.dll", "6B1EE8B31a6000"),
                       store / "qk_log.dll" / "6b1ee8b31a6000" / "QK_LOG.DLL"));
  EXPECT_EQ(symstore::FindImage(store, "QK_Log.dll", "6B1EE8B31a7000"), fs::path());
  EXPECT_EQ(symstore::StoredIds(store, "QK_LOG.dll"), std::vector<std::string>{"6b1ee8b31a6000"});
  // By debug id first, else beside the image under its code id.
  EXPECT_TRUE(SameFile(symstore::FindDebugFile(store, "QK_Log.dll.debug", "9A9B5BCC2AC40927D6A9523CC114136E1",
                                               "QK_Log.dll", "6B1EE8B31a6000"),
                       store / "QK_Log.dll.debug" / "9A9B5BCC2AC40927D6A9523CC114136E1" / "QK_Log.dll.debug"));
  EXPECT_TRUE(SameFile(symstore::FindDebugFile(store, "QK_Log.dll.debug", "", "QK_Log.dll", "6B1EE8B31a6000"),
                       store / "qk_log.dll" / "6b1ee8b31a6000" / "QK_Log.dll.debug"));
}

TEST(SymbolStore, NamesThatWouldLeaveTheStoreAreNotLookedUp) {
  qktest::TempDir dir;
  fs::path store = dir / "store";
  fs::create_directories(store);
  // What a lookup of ".." under id "id" with name ".." would reach.
  Touch(dir / "id" / "x");
  Touch(store / "sub" / "id" / "sub");
  for (const char* name : {"", ".", "..", "sub/..", "..\\store", "sub/id"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(symstore::FindImage(store, name, "id"), fs::path());
    EXPECT_TRUE(symstore::StoredIds(store, name).empty());
  }
  EXPECT_EQ(symstore::FindImage(store, "sub", ".."), fs::path());
}

TEST(SymbolStore, CheckStoreSaysWhatTheFolderIs) {
  qktest::TempDir dir;
  EXPECT_EQ(symstore::CheckStore(dir / "new", false), "no such store folder");
  EXPECT_EQ(symstore::CheckStore(dir / "new", true), "");
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  qktest::WriteText(dir / "file", "x");
  EXPECT_NE(symstore::CheckStore(dir / "file", true).find("not a folder"), std::string::npos);
}

}  // namespace
