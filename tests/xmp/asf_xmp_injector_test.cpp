// Also covers asf_objects.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <filesystem>
#include <limits>
#include <string>

#include "asf_fixture.h"
#include "qk_xmp.h"
#include "support/temp_dir.h"

namespace {

using asftest::Build;
using asftest::Bytes;
using asftest::Concat;
using asftest::Filler;
using asftest::Header;
using asftest::kDataGuid;
using asftest::kHeaderGuid;
using asftest::kSimpleIndexGuid;
namespace fs = std::filesystem;

// The whole file in one read; large files make a byte-by-byte reader slow.
Bytes ReadWhole(const std::string& path) {
  // The buffer is sized from file_size and then shrunk to what fread returned; an open failure
  // gives an empty result.
  Bytes bytes(fs::file_size(path));
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return {};
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
  std::fclose(file);
  return bytes;
}

// tolerate passes straight through; with 1 the walk accepts objects whose size runs past the end
// or is the largest value, as WalkCases shows.
bool Inject(const std::string& path, const Bytes& payload, int tolerate = 0) {
  return InjectAsfXmp(path.c_str(), payload.data(), payload.size(), tolerate);
}

TEST(AsfXmpInjector, LittleEndianFieldsByteByByte) {
  const uint8_t bytes[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF8};
  // Byte 0 is least significant; the 0xF8 in the top byte shows the high bit is read without any
  // sign extension.
  EXPECT_EQ(AsfXmpInjector::ReadU64LE(bytes), 0xF807060504030201ull);
  for (uint64_t value : {uint64_t{0}, uint64_t{624}, uint64_t{0xF807060504030201ull},
                         std::numeric_limits<uint64_t>::max()}) {
    uint8_t out[8];
    AsfXmpInjector::WriteU64LE(value, out);
    EXPECT_EQ(out[0], static_cast<uint8_t>(value));
    EXPECT_EQ(out[7], static_cast<uint8_t>(value >> 56));
    EXPECT_EQ(AsfXmpInjector::ReadU64LE(out), value);
  }
}

// A 1,000,000-byte file: header 5000, data 990000, simple index 5000; a
// 600-byte payload lands at 995000 as a 624-byte object.
TEST(AsfXmpInjector, WorkedExample) {
  qktest::TempDir dir;
  const std::string path = (dir / "clip.wmv").string();
  // The index starts at 5000 + 990000 = 995000, where the 600 + 24 = 624-byte object goes, pushing
  // the index GUID to 995624.
  const Bytes file = Build({{kHeaderGuid, 5000}, {kDataGuid, 990000}, {kSimpleIndexGuid, 5000}});
  ASSERT_EQ(file.size(), 1000000u);
  qktest::WriteBytes(path, file);
  const Bytes payload = Filler(42, 600);

  ASSERT_TRUE(Inject(path, payload));

  const Bytes now = qktest::ReadBytes(path);
  ASSERT_EQ(now.size(), 1000624u);
  EXPECT_EQ(Bytes(now.begin() + 995000, now.begin() + 995024), Header(kAsfXmpObjectGuid, 624));
  EXPECT_EQ(Bytes(now.begin() + 995624, now.begin() + 995640),
            Bytes(kSimpleIndexGuid.bytes, kSimpleIndexGuid.bytes + 16));
  EXPECT_EQ(now, asftest::Injected(file, 995000, payload));
  EXPECT_FALSE(fs::exists(path + ".index.tail.tmp"));
}

// The walk reads each object's 24-byte header and nothing of its body.
TEST(AsfXmpInjector, WalkReadsOnlyObjectHeaders) {
  qktest::TempDir dir;
  const std::string path = (dir / "clip.wmv").string();
  qktest::WriteBytes(path, Build({{kHeaderGuid, 5000}, {kDataGuid, 990000},
                                  {kDataGuid, 3000}, {kSimpleIndexGuid, 5000}}));
  asftest::ScriptedFileOps ops(asftest::Fault::kNone, 0, path);
  AsfXmpInjector injector(path, false, ops);
  // Opening through ops routes the walk's reads into targetReads.
  std::unique_ptr<File> file = ops.Open(LayerPathFromNative(path.c_str()), "rb",
                                        FileShare::kReadWrite, nullptr);
  ASSERT_TRUE(file);
  uint64_t position = 0;
  // 5000 + 990000 + 3000 = 998000, where the index starts; the walk reads one 24-byte header per
  // object, the index's included.
  ASSERT_TRUE(injector.FindInsertPosition(*file, 1003000, &position));
  EXPECT_EQ(position, 998000u);
  EXPECT_EQ(ops.targetReads, (std::vector<size_t>{24, 24, 24, 24}));
}

// One injection opens the target once and asks its size once, whether the
// tail stays in memory, goes through the spool file or there is none; the
// file is read and written through that one handle.
TEST(AsfXmpInjector, OpensTheTargetOnceAndAsksItsSizeOnce) {
  const Bytes payload = Filler(5, 40);
  // With a limit of 100, a tail of 0 means no index, 60 stays in memory and 300 goes through the
  // spool file.
  for (uint64_t tail : {uint64_t{0}, uint64_t{60}, uint64_t{300}}) {
    SCOPED_TRACE(tail);
    qktest::TempDir dir;
    const std::string path = (dir / "clip.wmv").string();
    const Bytes body = Build({{kHeaderGuid, 200}, {kDataGuid, 500}});
    const Bytes file =
        tail == 0 ? body : Concat({body, Header(kSimpleIndexGuid, tail), Filler(3, tail - 24)});
    qktest::WriteBytes(path, file);

    asftest::ScriptedFileOps ops(asftest::Fault::kNone, 0, path);
    AsfXmpInjector injector(path, false, ops);
    injector.MemoryTailLimit = 100;
    ASSERT_TRUE(injector.Inject(payload.data(), payload.size()));

    // rfind(..., 0) == 0 is a prefix test; the spool path starts with the target path too, but is
    // followed by ".index" rather than "|", so only target opens count.
    EXPECT_EQ(std::count_if(ops.opens.begin(), ops.opens.end(),
                            [&](const std::string& open) { return open.rfind(path + "|", 0) == 0; }),
              1);
    EXPECT_EQ(ops.targetSizeQueries, 1);
    EXPECT_EQ(qktest::ReadBytes(path), asftest::Injected(file, 700, payload));
  }
}

// One file for the walk, the tolerate flag to pass, and the result expected.
struct WalkCase {
  std::string name;
  Bytes file;
  int tolerate;
  bool injected;      // else false and the file untouched
  uint64_t position;  // where the object goes when injected
};

std::vector<WalkCase> WalkCases() {
  // 100 + 200 = 300 bytes, a file with no index.
  const Bytes two = Build({{kHeaderGuid, 100}, {kDataGuid, 200}});
  // Trailing bytes too few for a header leave the object after them, e.g. 300 + 23 = 323. A size
  // of 0 or 23 is refused even when tolerated. A data object claiming 1000 bytes at 300 in a
  // 374-byte file, or 75 where 74 remain, is refused unless tolerated, and then the object goes at
  // the end, 374. A truncated index tolerated gets the object appended at 324, not in front of it.
  std::vector<WalkCase> cases = {
      {"no index: appended", two, 0, true, 300},
      {"index in front of a second index", Build({{kHeaderGuid, 100}, {kDataGuid, 200},
                                                  {kSimpleIndexGuid, 50}, {kAsfIndexGuids[1], 60}}),
       0, true, 300},
      {"index first", Build({{kSimpleIndexGuid, 50}, {kDataGuid, 200}}), 0, true, 0},
      {"one stray byte", Concat({two, Filler(300, 1)}), 0, true, 301},
      {"23 stray bytes", Concat({two, Filler(300, 23)}), 0, true, 323},
      {"24-byte objects only", Build({{kHeaderGuid, 24}, {kDataGuid, 24}, {kDataGuid, 24}}), 0,
       true, 72},
      {"24-byte index among 24-byte objects",
       Build({{kHeaderGuid, 24}, {kDataGuid, 24}, {kAsfIndexGuids[3], 24}, {kDataGuid, 24}}), 0,
       true, 48},
      {"one header-only object", Build({{kDataGuid, 24}}), 0, true, 24},
      {"size 0 first", Concat({Header(kHeaderGuid, 0), Filler(24, 100)}), 1, false, 0},
      {"size 23 after the header", Concat({Build({{kHeaderGuid, 100}}), Header(kDataGuid, 23),
                                           Filler(124, 100)}),
       1, false, 0},
      {"size 0 before an index", Concat({Build({{kHeaderGuid, 100}}), Header(kDataGuid, 0),
                                         Build({{kSimpleIndexGuid, 50}})}),
       1, false, 0},
      {"past the end", Concat({two, Header(kDataGuid, 1000), Filler(324, 50)}), 0, false, 0},
      {"past the end, tolerated", Concat({two, Header(kDataGuid, 1000), Filler(324, 50)}), 1, true,
       374},
      {"one byte past the end", Concat({two, Header(kDataGuid, 75), Filler(324, 50)}), 0, false, 0},
      {"one byte past the end, tolerated", Concat({two, Header(kDataGuid, 75), Filler(324, 50)}), 1,
       true, 374},
      {"truncated index, tolerated", Concat({two, Header(kSimpleIndexGuid, 500)}), 1, true, 324},
      {"largest size", Concat({two, Header(kDataGuid, std::numeric_limits<uint64_t>::max())}), 0,
       false, 0},
      {"largest size, tolerated",
       Concat({two, Header(kDataGuid, std::numeric_limits<uint64_t>::max())}), 1, true, 324},
      {"23-byte file", Filler(0, 23), 1, false, 0},
      {"empty file", Bytes(), 1, false, 0},
  };
  // Every index GUID is tried after 300 bytes of other objects; the pointer difference gives the
  // name its table index.
  for (const AsfGuid& index : kAsfIndexGuids) {
    cases.push_back({"index kind " + std::to_string(&index - kAsfIndexGuids), Build({{kHeaderGuid, 100}, {kDataGuid, 200}, {index, 40}}),
                     0, true, 300});
  }
  return cases;
}

TEST(AsfXmpInjector, WalksHonestAndLyingFiles) {
  const Bytes payload = Filler(9, 33);
  for (const WalkCase& c : WalkCases()) {
    SCOPED_TRACE(c.name);
    qktest::TempDir dir;
    const std::string path = (dir / "clip.wmv").string();
    qktest::WriteBytes(path, c.file);
    // Both the result and the bytes are checked: a refused file must stay byte for byte as it was,
    // and no spool file may remain either way.
    EXPECT_EQ(Inject(path, payload, c.tolerate), c.injected);
    EXPECT_EQ(qktest::ReadBytes(path),
              c.injected ? asftest::Injected(c.file, c.position, payload) : c.file);
    EXPECT_FALSE(fs::exists(path + ".index.tail.tmp"));
  }
}

TEST(AsfXmpInjector, RefusesBadArgumentsAndPaths) {
  qktest::TempDir dir;
  const Bytes file = Build({{kHeaderGuid, 100}, {kSimpleIndexGuid, 50}});
  const std::string path = (dir / "clip.wmv").string();
  qktest::WriteBytes(path, file);
  const Bytes payload = Filler(1, 10);

  // A null or zero-length payload, a null or empty path and the largest size are each refused
  // before the file is touched.
  EXPECT_FALSE(InjectAsfXmp(path.c_str(), nullptr, 10, 1));
  EXPECT_FALSE(InjectAsfXmp(path.c_str(), payload.data(), 0, 1));
  EXPECT_FALSE(InjectAsfXmp(nullptr, payload.data(), payload.size(), 1));
  EXPECT_FALSE(InjectAsfXmp("", payload.data(), payload.size(), 1));
  EXPECT_FALSE(InjectAsfXmp(path.c_str(), payload.data(), std::numeric_limits<uint64_t>::max(), 1));
  EXPECT_EQ(qktest::ReadBytes(path), file);

  const std::string missing = (dir / "missing.wmv").string();
  // A missing file is not created.
  EXPECT_FALSE(Inject(missing, payload, 1));
  EXPECT_FALSE(fs::exists(missing));

  const fs::path folder = dir / "folder.wmv";
  fs::create_directory(folder);
  EXPECT_FALSE(Inject(folder.string(), payload, 1));
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_empty(folder));
  // Only clip.wmv and folder.wmv exist, so no spool or other file was left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

// The payload goes in byte for byte, NULs included; a second call adds a
// second object in front of the same index.
TEST(AsfXmpInjector, PayloadStoredWholeAndEachCallAddsAnObject) {
  qktest::TempDir dir;
  const std::string path = (dir / "clip.wma").string();
  // The index starts at 100 + 400 = 500.
  const Bytes file = Build({{kHeaderGuid, 100}, {kDataGuid, 400}, {kSimpleIndexGuid, 70}});
  qktest::WriteBytes(path, file);
  const Bytes first = {'<', 0, 0, 'x', 0, '>'};
  const Bytes second = Filler(3, 17);

  // The 6-byte payload with NULs becomes a 30-byte object at 500, moving the index to 530, where
  // the second object then goes.
  ASSERT_TRUE(Inject(path, first));
  ASSERT_TRUE(Inject(path, second));
  EXPECT_EQ(qktest::ReadBytes(path),
            asftest::Injected(asftest::Injected(file, 500, first), 500 + 30, second));
}

// The in-memory limit is inclusive: a tail of exactly the limit never touches
// the spool file, one byte more goes through it, and it is gone afterwards.
TEST(AsfXmpInjector, SpoolsOnlyTailsAboveTheLimit) {
  const Bytes payload = Filler(77, 50);
  // 99 and 100 stay within the limit of 100, 101 and 350 exceed it, and 0 has no tail at all.
  for (uint64_t tail : {uint64_t{0}, uint64_t{99}, uint64_t{100}, uint64_t{101}, uint64_t{350}}) {
    SCOPED_TRACE(tail);
    qktest::TempDir dir;
    const std::string path = (dir / "clip.wmv").string();
    const std::string spool = path + ".index.tail.tmp";
    const Bytes file = tail == 0 ? Build({{kHeaderGuid, 300}, {kDataGuid, 1000}})
                                 : Concat({Build({{kHeaderGuid, 300}, {kDataGuid, 1000}}),
                                           Header(kSimpleIndexGuid, tail), Filler(1324, tail - 24)});
    qktest::WriteBytes(path, file);

    asftest::ScriptedFileOps ops(asftest::Fault::kNone, 0, path);
    AsfXmpInjector injector(path, false, ops);
    injector.MemoryTailLimit = 100;
    injector.CopyChunk = 32;
    ASSERT_TRUE(injector.Inject(payload.data(), payload.size()));

    // A spool write shows as one "wb" open of the spool path.
    const bool spooled = std::count(ops.opens.begin(), ops.opens.end(), spool + "|wb") == 1;
    EXPECT_EQ(spooled, tail > 100);
    EXPECT_FALSE(fs::exists(spool));
    EXPECT_EQ(qktest::ReadBytes(path), asftest::Injected(file, 1300, payload));
  }
}

// The real thing: a tail one byte over 64 MiB goes through the spool file in
// 1 MiB steps and lands intact behind the object.
TEST(AsfXmpInjector, MovesATailOverSixtyFourMiBThroughTheSpool) {
  qktest::TempDir dir;
  const std::string path = (dir / "big.wmv").string();
  const std::string spool = path + ".index.tail.tmp";
  // 64 MiB + 1 = 67108865 bytes, one over the default limit checked below.
  const uint64_t tail = (64u << 20) + 1;
  const Bytes file = Build({{kHeaderGuid, 300}, {kDataGuid, 1000}, {kSimpleIndexGuid, tail}});
  qktest::WriteBytes(path, file);
  const Bytes payload = Filler(77, 500);

  asftest::ScriptedFileOps ops(asftest::Fault::kNone, 0, path);  // real files, calls recorded
  AsfXmpInjector injector(path, false, ops);
  EXPECT_EQ(injector.MemoryTailLimit, 67108864u);
  ASSERT_TRUE(injector.Inject(payload.data(), payload.size()));

  EXPECT_EQ(std::count(ops.opens.begin(), ops.opens.end(), spool + "|wb"), 1);
  // Exactly 64 target reads of 1 MiB cover the first 64 MiB of the tail; the last byte is not
  // counted by this check.
  EXPECT_EQ(std::count(ops.targetReads.begin(), ops.targetReads.end(), size_t{1} << 20), 64);
  EXPECT_FALSE(fs::exists(spool));
  // EXPECT_TRUE keeps a mismatch from printing both 64 MiB buffers.
  EXPECT_TRUE(ReadWhole(path) == asftest::Injected(file, 1300, payload));
}

// The UTF-16 form reaches names outside every 8-bit code page and does to
// them byte for byte what the 8-bit form does to a plain name, spool file
// rule included.
TEST(InjectAsfXmpW, NamesOutsideTheCodePageGetTheSameBytes) {
  qktest::TempDir dir;
  const Bytes file = Build({{kHeaderGuid, 100}, {kDataGuid, 300}, {kSimpleIndexGuid, 150}});
  const Bytes payload = Filler(9, 200);
  const std::string plain = (dir / "plain.wmv").string();
  qktest::WriteBytes(plain, file);
  // The 8-bit form on a plain name gives the reference bytes the UTF-16 names must match.
  ASSERT_TRUE(Inject(plain, payload));
  const Bytes expected = ReadWhole(plain);
  ASSERT_EQ(expected, asftest::Injected(file, 400, payload));

  for (const std::u16string& name : {std::u16string(u"\u6620\u50CF.wmv"),
                                    std::u16string(u"\u0432\u0438\u0434\u0435\u043E.wmv")}) {
    const fs::path path = dir.path() / fs::path(name);
    SCOPED_TRACE(path.u8string());
    qktest::WriteBytes(path, file);
    const std::u16string wide = path.u16string();
    // The UTF-16 entry point takes unsigned short units; char16_t has the same size, so the
    // string's buffer is passed as is.
    const auto* units = reinterpret_cast<const unsigned short*>(wide.c_str());
    EXPECT_EQ(InjectAsfXmpW(units, payload.data(), payload.size(), 0), 1);
    EXPECT_EQ(qktest::ReadBytes(path), expected);

    // A spool file of that name blocks the next call, which changes nothing.
    fs::path spool = path;
    // The spool name is the target name plus ".index.tail.tmp", appended to the wide path itself.
    spool += ".index.tail.tmp";
    qktest::WriteBytes(spool, Bytes{1, 2, 3});
    EXPECT_EQ(InjectAsfXmpW(units, payload.data(), payload.size(), 0), 0);
    EXPECT_EQ(qktest::ReadBytes(path), expected);
    EXPECT_EQ(qktest::ReadBytes(spool), (Bytes{1, 2, 3}));
  }

  const std::u16string missing = (dir.path() / fs::path(u"\u6620.wmv")).u16string();
  // A missing wide name returns 0 and, as checked below, is not created; a null path also returns
  // 0.
  EXPECT_EQ(InjectAsfXmpW(reinterpret_cast<const unsigned short*>(missing.c_str()), payload.data(),
                          payload.size(), 0), 0);
  EXPECT_EQ(InjectAsfXmpW(nullptr, payload.data(), payload.size(), 0), 0);
  EXPECT_FALSE(fs::exists(dir.path() / fs::path(u"\u6620.wmv")));
}

// InjectAsfXmpA is InjectAsfXmp with C linkage: the same bytes, 1 for true.
TEST(InjectAsfXmpA, IsInjectAsfXmpWithAnIntResult) {
  qktest::TempDir dir;
  const Bytes file = Build({{kHeaderGuid, 100}, {kDataGuid, 300}, {kSimpleIndexGuid, 150}});
  const Bytes payload = Filler(5, 90);
  const std::string path = (dir / "clip.wmv").string();
  qktest::WriteBytes(path, file);
  EXPECT_EQ(InjectAsfXmpA(path.c_str(), payload.data(), payload.size(), 0), 1);
  EXPECT_EQ(qktest::ReadBytes(path), asftest::Injected(file, 400, payload));

  const Bytes injected = qktest::ReadBytes(path);
  EXPECT_EQ(InjectAsfXmpA(nullptr, payload.data(), payload.size(), 0), 0);
  EXPECT_EQ(InjectAsfXmpA("", payload.data(), payload.size(), 0), 0);
  // A null payload and a zero size are refused here too; tolerate 1 does not rescue a missing
  // file, and the injected file stays as it was.
  EXPECT_EQ(InjectAsfXmpA(path.c_str(), nullptr, 10, 0), 0);
  EXPECT_EQ(InjectAsfXmpA(path.c_str(), payload.data(), 0, 0), 0);
  EXPECT_EQ(InjectAsfXmpA((dir / "missing.wmv").string().c_str(), payload.data(), payload.size(), 1), 0);
  EXPECT_EQ(qktest::ReadBytes(path), injected);
}

}  // namespace
