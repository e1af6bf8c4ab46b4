/*
 * Tests a file wrapper: append mode creating a missing file, reading back after a seek, what each
 * call returns on a closed object, paths starting with an ".iso:" prefix that open without
 * touching the disk, and the line a failed open prints. CaptureStdout points descriptor 1 at a
 * temporary file so printed text can be compared, and the tests keep their checks outside the
 * captured action.
 */
#include "log/file_ex.h"

#include <gtest/gtest.h>
#include <io.h>

#include <cstdio>
#include <fcntl.h>

#include "support/temp_dir.h"

namespace {

using qktest::TempDir;

// Runs `action` with the process's standard output sent to a file and
// returns what it printed. No assertion may run inside: its report would be captured.
template <class Action>
std::string CaptureStdout(const TempDir& dir, Action action) {
  std::filesystem::path file = dir / "stdout.txt";
  // Flushed before the swap, so text buffered earlier does not land in the capture file.
  fflush(stdout);
  // The duplicate keeps the real output reachable so the later _dup2 can put it back on 1.
  int saved = _dup(1);
  FILE* capture = _wfopen(file.c_str(), L"wb");
  _dup2(_fileno(capture), 1);
  action();
  // Flushed while 1 still points at the file, so everything the action printed reaches it before
  // the restore.
  fflush(stdout);
  _dup2(saved, 1);
  _close(saved);
  fclose(capture);
  auto bytes = qktest::ReadBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

TEST(FileEx, AppendModeCreatesAMissingFileAndSizeKeepsThePosition) {
  TempDir dir;
  FileEx file;
  ASSERT_TRUE(file.open((dir / "new.txt").c_str(), "a+b"));
  EXPECT_TRUE(std::filesystem::exists(dir / "new.txt"));
  EXPECT_EQ(file.size(), 0);

  const char data[] = "0123456789abcdefghij";
  EXPECT_EQ(file.write(data, 20), 20u);
  file.flush();
  // A seek returns 0 on success; size then reports 20 without moving the position, so tell gives
  // 10 and the read starts at "abc".
  EXPECT_EQ(file.seek(10, SEEK_SET), 0);
  EXPECT_EQ(file.size(), 20);
  EXPECT_EQ(file.tell(), 10);
  char back[4] = {};
  EXPECT_EQ(file.read(back, 3), 3u);
  EXPECT_STREQ(back, "abc");
  ASSERT_NE(file.path(), nullptr);
  EXPECT_EQ(std::wstring(file.path()), (dir / "new.txt").wstring());
}

TEST(FileEx, ClosedFileTransfersNothing) {
  FileEx file;
  char buffer[8] = {};
  EXPECT_EQ(file.handle(), nullptr);
  EXPECT_EQ(file.path(), nullptr);
  EXPECT_EQ(file.write("abc", 3), 0u);
  EXPECT_EQ(file.read(buffer, 8), 0u);
  EXPECT_EQ(file.size(), 0);
  EXPECT_NE(file.seek(0, SEEK_SET), 0);
  EXPECT_EQ(file.tell(), -1);
  EXPECT_EQ(file.eof(), 0);
  EXPECT_EQ(file.reserved(), 0);
  file.flush();
  EXPECT_FALSE(file.open(nullptr, "rb"));
}

TEST(FileEx, DiscImagePathsTouchNothing) {
  // The prefix matches in any letter case; each such path opens with no handle, reports size 1,
  // and reads and writes move nothing.
  for (const wchar_t* path : {L".ISO:/movie.vob", L".iso:\\a.b", L".IsO:x.y"}) {
    SCOPED_TRACE(testing::Message() << std::filesystem::path(path).string());
    FileEx file;
    ASSERT_TRUE(file.open(path, "rb"));
    EXPECT_EQ(file.handle(), nullptr);
    EXPECT_EQ(file.size(), 1);
    EXPECT_EQ(file.tell(), 0);
    EXPECT_EQ(file.seek(100, SEEK_SET), 0);
    char buffer[4];
    EXPECT_EQ(file.read(buffer, 4), 0u);
    EXPECT_EQ(file.write("ab", 2), 0u);
    EXPECT_STREQ(file.path(), path);
  }
  // Elsewhere in the path the form means nothing special.
  TempDir dir;
  FileEx plain;
  bool opened = true;
  // Here the failed open prints a line, which the capture swallows.
  CaptureStdout(dir, [&] { opened = plain.open((dir / ".iso:x.y").c_str(), "rb"); });
  EXPECT_FALSE(opened);
}

TEST(FileEx, FailedOpenPrintsPathModeAndReasonAndLeavesItClosed) {
  TempDir dir;
  std::filesystem::path missing = dir / "no such folder" / "x.txt";
  FileEx file;
  // Opening a file first shows that a failed open also drops the earlier handle and path.
  ASSERT_TRUE(file.open((dir / "first.txt").c_str(), "wb"));
  bool opened = true;
  std::string printed = CaptureStdout(dir, [&] { opened = file.open(missing.c_str(), "rb"); });
  EXPECT_FALSE(opened);
  EXPECT_EQ(file.handle(), nullptr);
  EXPECT_EQ(file.path(), nullptr);
  std::string expected = "FileEx::open failed [" + missing.string() + "] pMode[rb],err[" +
                         strerror(ENOENT) + "]\n";
  EXPECT_EQ(printed, expected);
}

}  // namespace
