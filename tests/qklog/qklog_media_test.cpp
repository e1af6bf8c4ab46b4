// qklog against the tools support engineers already have: ASF files made by
// ffmpeg, and md5sum's output on the same files. Native only (the tools are
// Linux programs).
#include <gtest/gtest.h>

#include <random>

#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::RunProgram;
using qktest::RunQklog;

std::string Arg(const fs::path& path) { return path.string(); }

// The decoded frames of a media file, one digest per frame.
std::string FrameDigests(const fs::path& file) {
  // Decodes only the video stream ("-map 0:v") and writes one MD5 line per frame to standard
  // output; "-v error" keeps ffmpeg's own chatter out of the error text.
  auto result = RunProgram("ffmpeg", {"-v", "error", "-i", Arg(file), "-map", "0:v", "-f", "framemd5", "-"});
  // EXPECT rather than ASSERT because the function returns a value; on failure the caller still
  // gets whatever was printed, and the first caller rejects an empty result.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.out;
}

TEST(QklogMedia, ListsTagsAndShowsAnFfmpegWmv) {
  qktest::TempDir dir;
  const fs::path clip = dir / "clip.wmv";
  // A one-second 64x48 test pattern with a 440 Hz tone, encoded as wmv2 and wmav2, gives an ASF
  // file as ffmpeg writes it.
  auto made = RunProgram("ffmpeg", {"-v", "error", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10", "-f",
                                    "lavfi", "-i", "sine=frequency=440", "-t", "1", "-c:v", "wmv2", "-c:a",
                                    "wmav2", Arg(clip)});
  ASSERT_EQ(made.exitCode, 0) << made.err;
  // Digests are taken before any tagging so the last check can show that injection left the
  // decoded frames unchanged.
  const std::string frames = FrameDigests(clip);
  ASSERT_FALSE(frames.empty());

  auto list = RunQklog({"asf", "list", Arg(clip)});
  EXPECT_EQ(list.exitCode, 0) << list.err;
  EXPECT_EQ(list.err, "");
  // Three landmarks in the listing: a line starting with "0 " and the Data and Simple Index
  // objects.
  size_t header = list.out.find("\n0 "), data = list.out.find(" Data ("), index = list.out.find(" Simple Index (");
  EXPECT_NE(header, std::string::npos) << list.out;
  EXPECT_NE(data, std::string::npos) << list.out;
  EXPECT_NE(index, std::string::npos) << list.out;

  // The packet goes to standard output, so it is saved to a file before being injected.
  auto packet = RunQklog({"xmp", "write", "--duration", "10/1/1", "--alpha", "none"});
  ASSERT_EQ(packet.exitCode, 0);
  qktest::WriteText(dir / "p.xmp", packet.out);
  auto inject = RunQklog({"xmp", "inject", Arg(clip), Arg(dir / "p.xmp")});
  ASSERT_EQ(inject.exitCode, 0) << inject.err;

  auto tagged = RunQklog({"asf", "list", Arg(clip)});
  EXPECT_EQ(tagged.exitCode, 0) << tagged.err;
  size_t xmp = tagged.out.find(" XMP (BE7ACFCB-97A9-42E8-9C71-999491E3AFAC)");
  ASSERT_NE(xmp, std::string::npos) << tagged.out;
  // The listing is in file order, so these two checks place the injected XMP object after Data and
  // before Simple Index.
  EXPECT_LT(tagged.out.find(" Data ("), xmp);
  EXPECT_LT(xmp, tagged.out.find(" Simple Index ("));

  auto show = RunQklog({"xmp", "show", Arg(clip)});
  EXPECT_EQ(show.exitCode, 0) << show.err;
  EXPECT_NE(show.out.find(packet.out), std::string::npos);
  // The "10/1/1" duration is printed back as 10 x 1/1 s, which is 10 s.
  EXPECT_NE(show.out.find("duration: 10 x 1/1 s (10 s)\nalpha mode: none\n"), std::string::npos) << show.out;

  // ffmpeg still decodes the same frames from the tagged file.
  EXPECT_EQ(FrameDigests(clip), frames);
}

TEST(QklogMedia, Md5MatchesMd5sum) {
  qktest::TempDir dir;
  // The fixed seed makes the file contents the same on every run.
  std::mt19937 random(7);
  auto bytes = [&random](size_t size) {
    std::vector<unsigned char> data(size);
    // The cast keeps only the low 8 bits of each 32-bit draw.
    for (unsigned char& b : data) b = static_cast<unsigned char>(random());
    return data;
  };
  qktest::WriteBytes(dir / "empty", {});
  qktest::WriteText(dir / "abc", "abc");
  qktest::WriteBytes(dir / "two MiB", bytes(2u << 20));          // the library's read size exactly
  qktest::WriteBytes(dir / "two MiB and one", bytes((2u << 20) + 1));
  // 3333333 bytes leave 21 bytes past the last full 64-byte MD5 block.
  qktest::WriteBytes(dir / "odd", bytes(3333333));
  qktest::WriteBytes(dir / "back\\slash", bytes(100));           // md5sum escapes such names
  std::vector<std::string> files;
  for (const char* name : {"empty", "abc", "two MiB", "two MiB and one", "odd", "back\\slash"}) {
    files.push_back(Arg(dir / name));
  }
  // The file names go in the same order given to md5sum, so the two outputs can be compared whole,
  // escaped name line included.
  auto ours = RunQklog([&] {
    std::vector<std::string> args = {"md5"};
    args.insert(args.end(), files.begin(), files.end());
    return args;
  }());
  auto theirs = RunProgram("md5sum", files);
  ASSERT_EQ(theirs.exitCode, 0) << theirs.err;
  EXPECT_EQ(ours.exitCode, 0) << ours.err;
  EXPECT_EQ(ours.out, theirs.out);

  // Each checks the other's list.
  qktest::WriteText(dir / "list", theirs.out);
  // qklog checks md5sum's list and md5sum checks it too; matching outputs mean both report the
  // same lines.
  auto check = RunQklog({"md5", "-c", Arg(dir / "list")});
  EXPECT_EQ(check.exitCode, 0) << check.err;
  auto theirCheck = RunProgram("md5sum", {"-c", Arg(dir / "list")});
  EXPECT_EQ(check.out, theirCheck.out);
}

}  // namespace
