// Also covers file_system_posix.cpp, file_system_windows.cpp, buffered_file.cpp, file_mode.cpp.
// The file layer's contract, checked on the real files of this platform and
// on the in-memory stand-in the fault tests rely on: both must behave alike.
#include "fileio/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "fileio/file_mode.h"
#include "support/memory_file_system.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Returns empty if the file won't open; a negative Size becomes 0, and the result shrinks to what
// Read returned.
Bytes ReadAll(FileSystem& files, const LayerPath& path) {
  std::unique_ptr<File> file = files.Open(path, "rb");
  if (!file) return {};
  Bytes bytes(static_cast<size_t>(std::max<int64_t>(file->Size(), 0)));
  bytes.resize(file->Read(bytes.data(), bytes.size()));
  return bytes;
}

bool WriteAll(FileSystem& files, const LayerPath& path, const char* mode, const std::string& text) {
  std::unique_ptr<File> file = files.Open(path, mode);
  // Success needs the open, the write and the Close to succeed; a failed step skips the ones after
  // it.
  return file && file->Write(text.data(), text.size()) && file->Close();
}

Bytes B(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FileMode, ParsesTheStreamModes) {
  struct Case {
    const char* mode;
    bool valid, read, write, create, truncate, append;
  } cases[] = {
      {"rb", true, true, false, false, false, false},
      {"r+b", true, true, true, false, false, false},
      {"rb+", true, true, true, false, false, false},
      {"wb", true, false, true, true, true, false},
      {"wb+", true, true, true, true, true, false},
      {"ab", true, false, true, true, false, true},
      {"a+b", true, true, true, true, false, true},
      {"", false, false, false, false, false, false},
      {"x", false, false, false, false, false, false},
      {"rt", false, true, false, false, false, false},
      {"r++", false, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    FileMode m = ParseFileMode(c.mode);
    EXPECT_EQ(m.valid, c.valid);
    // Only validity is checked for invalid modes; the other flags in those rows are not compared.
    if (!c.valid) continue;
    EXPECT_EQ(m.read, c.read);
    EXPECT_EQ(m.write, c.write);
    EXPECT_EQ(m.create, c.create);
    EXPECT_EQ(m.truncate, c.truncate);
    EXPECT_EQ(m.append, c.append);
  }
  EXPECT_FALSE(ParseFileMode(nullptr).valid);
}

// The same scenario on the real files and on the stand-in.
class FileLayer : public ::testing::TestWithParam<bool> {
 protected:
  // Parameter true selects the in-memory file system, false the platform's default one.
  FileSystem& Files() { return GetParam() ? static_cast<FileSystem&>(memory_) : DefaultFileSystem(); }
  LayerPath Path(const std::string& name) {
    // In-memory paths live under the folder "M"; each char of the name becomes one char16_t, so
    // names must be ASCII.
    if (GetParam()) return LayerPath(u"M\\") + LayerPath(name.begin(), name.end());
    // Real files go under a fresh temporary folder.
    return (dir_.path() / name).u16string();
  }
  LayerPath Folder() { return GetParam() ? LayerPath(u"M") : dir_.path().u16string(); }
  void MakeFolder(const std::string& name) {
    if (GetParam()) {
      memory_.CreateFolder(Path(name));
    } else {
      fs::create_directory(dir_ / name);
    }
  }

  qktest::TempDir dir_;
  qktest::MemoryFileSystem memory_;
};

TEST_P(FileLayer, ModesCreateKeepEmptyAndAppend) {
  FileSystem& files = Files();
  const LayerPath path = Path("a.bin");
  // Neither "rb" nor "r+b" creates a missing file.
  EXPECT_EQ(files.Open(path, "rb"), nullptr) << "reading a missing file";
  EXPECT_EQ(files.Open(path, "r+b"), nullptr);
  ASSERT_TRUE(WriteAll(files, path, "wb", "0123456789"));
  // "ab" adds after the 10 bytes written by "wb", making 12.
  ASSERT_TRUE(WriteAll(files, path, "ab", "ab"));
  EXPECT_EQ(ReadAll(files, path), B("0123456789ab"));

  {
    // Appends land at the end wherever the position stands; reads see them.
    std::unique_ptr<File> file = files.Open(path, "a+b");
    ASSERT_TRUE(file);
    // Origin 0 counts from the start; Seek(-2, 2) below reaching 12 of 14 shows origin 2 counts
    // from the end.
    ASSERT_TRUE(file->Seek(2, 0));
    char two[2];
    ASSERT_EQ(file->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "23");
    // Though the position is 4 after the read, the write goes to the end: size 12 becomes 14.
    ASSERT_TRUE(file->Write("XY", 2));
    EXPECT_EQ(file->Size(), 14);
    ASSERT_TRUE(file->Seek(-2, 2));
    EXPECT_EQ(file->Tell(), 12);
    ASSERT_EQ(file->Read(two, 2), 2u);
    EXPECT_EQ(std::string(two, 2), "XY");
    // Truncate cuts and leaves the position at the new end.
    ASSERT_TRUE(file->Truncate(4));
    EXPECT_EQ(file->Tell(), 4);
    ASSERT_TRUE(file->Write("!", 1));
    ASSERT_TRUE(file->Close());
    EXPECT_FALSE(file->Write("x", 1)) << "a closed file";
    // Tell reports -1 once the file is closed.
    EXPECT_EQ(file->Tell(), -1);
  }
  EXPECT_EQ(ReadAll(files, path), B("0123!"));

  {
    // "r+b" writes in place.
    std::unique_ptr<File> file = files.Open(path, "r+b");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Seek(1, 0));
    // Overwrites offsets 1 and 2 without truncating: "0123!" becomes "0--3!".
    ASSERT_TRUE(file->Write("--", 2));
  }
  EXPECT_EQ(ReadAll(files, path), B("0--3!"));
  // "wb+" empties the file even when nothing is written.
  ASSERT_TRUE(WriteAll(files, path, "wb+", ""));
  EXPECT_EQ(ReadAll(files, path), Bytes());
  // Open refuses any mode ParseFileMode rejects, such as "rt".
  EXPECT_EQ(files.Open(path, "rt"), nullptr) << "text modes are not offered";
}

TEST_P(FileLayer, FoldersExistenceDeleteAndRename) {
  FileSystem& files = Files();
  ASSERT_TRUE(WriteAll(files, Path("one.txt"), "wb", "1"));
  ASSERT_TRUE(WriteAll(files, Path("two.txt"), "wb", "2"));
  MakeFolder("sub");

  std::vector<FolderEntry> entries;
  // Exactly three entries: no "." or "..". They are sorted because the listing order is not fixed.
  ASSERT_TRUE(files.ListFolder(Folder(), &entries));
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, u"one.txt");
  EXPECT_FALSE(entries[0].isFolder);
  EXPECT_EQ(entries[1].name, u"sub");
  EXPECT_TRUE(entries[1].isFolder);

  bool exists = false;
  ASSERT_TRUE(files.Exists(Path("sub"), &exists));
  EXPECT_TRUE(exists);
  ASSERT_TRUE(files.Exists(Path("none.txt"), &exists));
  EXPECT_FALSE(exists);

  // Delete refuses a folder, and Rename refuses an existing target rather than replacing it.
  EXPECT_FALSE(files.Delete(Path("sub"))) << "folders are not deleted";
  EXPECT_FALSE(files.Rename(Path("one.txt"), Path("two.txt"))) << "the target exists";
  EXPECT_TRUE(files.Rename(Path("one.txt"), Path("three.txt")));
  EXPECT_EQ(ReadAll(files, Path("three.txt")), B("1"));
  EXPECT_TRUE(files.Delete(Path("three.txt")));
  // Deleting a file already gone fails.
  EXPECT_FALSE(files.Delete(Path("three.txt")));
  EXPECT_EQ(files.Open(Path("sub"), "rb"), nullptr) << "a folder is no file";
}

INSTANTIATE_TEST_SUITE_P(RealAndInMemory, FileLayer, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "InMemory" : "Real");
                         });

// Share modes exist on Windows only; the stand-in follows them there too.
#ifdef _WIN32
TEST_P(FileLayer, ADenyWriteHolderKeepsWritersOutAndLetsReadersIn) {
  FileSystem& files = Files();
  const LayerPath path = Path("held.txt");
  OpenError why = OpenError::kNone;
  // why is set to kNone on success, not left as passed.
  std::unique_ptr<File> holder = files.Open(path, "a+b", FileShare::kDenyWrite, &why);
  ASSERT_TRUE(holder);
  EXPECT_EQ(why, OpenError::kNone);
  ASSERT_TRUE(holder->Write("kept", 4));
  ASSERT_TRUE(holder->Flush());

  for (const char* mode : {"ab", "r+b", "wb"}) {
    SCOPED_TRACE(mode);
    // Writers fail with kInUse even when they offer full sharing themselves.
    EXPECT_EQ(files.Open(path, mode, FileShare::kReadWrite, &why), nullptr);
    EXPECT_EQ(why, OpenError::kInUse);
  }
  EXPECT_EQ(ReadAll(files, path), B("kept")) << "readers are let in";
  EXPECT_FALSE(files.Delete(path)) << "an open file is not deleted";
  EXPECT_FALSE(files.Rename(path, Path("moved.txt")));

  // And a writer already there keeps a deny-write opener out.
  std::unique_ptr<File> writer = files.Open(Path("w.txt"), "ab");
  ASSERT_TRUE(writer);
  EXPECT_EQ(files.Open(Path("w.txt"), "a+b", FileShare::kDenyWrite, &why), nullptr);
  EXPECT_EQ(why, OpenError::kInUse);
}
#endif

TEST(LayerPathFromNative, PlainTextAndNull) {
  EXPECT_EQ(LayerPathFromNative("C:\\Log\\a.txt"), u"C:\\Log\\a.txt");
  EXPECT_EQ(LayerPathFromNative(""), u"");
  // A null pointer gives an empty path, as "" does.
  EXPECT_EQ(LayerPathFromNative(nullptr), u"");
#ifndef _WIN32
  // Elsewhere the 8-bit form is UTF-8; a byte that is not becomes U+FFFD.
  EXPECT_EQ(LayerPathFromNative("\xE6\x98\xA0\xF0\x9F\x98\x80"), u"\u6620\U0001F600");
  // A lone 0xFF and the cut-off 0xC3 at the end each become one U+FFFD.
  EXPECT_EQ(LayerPathFromNative("a\xFF" "b\xC3"), u"a\uFFFDb\uFFFD");
#endif
}

// A disk that fills takes what fits and refuses the rest; what it refused
// can be written once there is room again.
TEST(MemoryFileSystem, AFullDiskWritesWhatFitsAndRecovers) {
  qktest::MemoryFileSystem disk;
  // A capacity of 6 bytes: "abcd" fits, then only "ef" of "efgh" is written and the Write reports
  // failure.
  disk.SetCapacity(6);
  std::unique_ptr<File> file = disk.Open(u"x", "ab", FileShare::kReadWrite, nullptr);
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->Write("abcd", 4));
  EXPECT_FALSE(file->Write("efgh", 4));
  EXPECT_EQ(disk.Contents(u"x"), B("abcdef"));
  // Truncating to 4 frees the room again; after the capacity rises, the full write succeeds and 8
  // bytes are used.
  EXPECT_TRUE(file->Truncate(4));
  disk.SetCapacity(100);
  EXPECT_TRUE(file->Write("efgh", 4));
  EXPECT_EQ(disk.Contents(u"x"), B("abcdefgh"));
  EXPECT_EQ(disk.UsedBytes(), 8u);
}

}  // namespace
