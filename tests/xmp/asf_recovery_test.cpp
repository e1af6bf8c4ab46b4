// Failing each file operation of an injection in turn: whatever fails, the
// file's bytes survive, either back in place or in the spool file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "asf_fixture.h"
#include "support/temp_dir.h"

namespace {

using asftest::Bytes;
using asftest::Fault;
namespace fs = std::filesystem;

struct RecoveryCase {
  const char* name;
  Bytes file;
  uint64_t position;        // where the object goes
  uint64_t memoryTailLimit;
  size_t copyChunk;
};

std::vector<RecoveryCase> RecoveryCases() {
  using asftest::Build;
  return {
      // The tail (index object) is held in memory.
      {"memory", Build({{asftest::kHeaderGuid, 100}, {asftest::kDataGuid, 300},
                        {asftest::kSimpleIndexGuid, 150}}),
       400, kAsfMemoryTailLimit, kAsfCopyChunk},
      // No index: the object is appended, nothing moves.
      {"append", Build({{asftest::kHeaderGuid, 100}, {asftest::kDataGuid, 300}}), 400,
       kAsfMemoryTailLimit, kAsfCopyChunk},
      // A tail above the limit goes through the spool file in several chunks.
      {"spooled", Build({{asftest::kHeaderGuid, 100}, {asftest::kDataGuid, 300},
                         {asftest::kSimpleIndexGuid, 150}, {kAsfIndexGuids[1], 90}}),
       400, 100, 64},
  };
}

const Bytes kPayload = asftest::Filler(7777, 90);

struct Outcome {
  bool result;
  bool targetWritten;
  long calls;
};

Outcome RunInjection(const qktest::TempDir& dir, const RecoveryCase& c, Fault fault, long failAt) {
  const std::string target = (dir / "clip.wmv").string();
  qktest::WriteBytes(target, c.file);
  fs::remove(target + ".index.tail.tmp");
  asftest::ScriptedFileOps ops(fault, failAt, target);
  AsfXmpInjector injector(target, false, ops);
  injector.MemoryTailLimit = c.memoryTailLimit;
  injector.CopyChunk = c.copyChunk;
  bool result = injector.Inject(kPayload.data(), kPayload.size());
  return {result, ops.targetWritten, ops.calls};
}

// True when `now` is `injected` up to some point and `original` after it:
// the bytes of an edit that stopped there, none moved, none cut off.
bool IsRewriteCutShort(const Bytes& now, const Bytes& original, const Bytes& injected) {
  size_t done = 0;
  while (done < now.size() && done < injected.size() && now[done] == injected[done]) ++done;
  if (now.size() != std::max(done, original.size())) return false;
  if (done == now.size()) return true;
  return std::equal(now.begin() + static_cast<ptrdiff_t>(done), now.end(),
                    original.begin() + static_cast<ptrdiff_t>(done));
}

class InjectorRecovery : public ::testing::TestWithParam<Fault> {};

TEST_P(InjectorRecovery, EveryFailedCallLeavesTheBytesSafe) {
  const Fault fault = GetParam();
  for (const RecoveryCase& c : RecoveryCases()) {
    SCOPED_TRACE(c.name);
    qktest::TempDir dir;
    const std::string target = (dir / "clip.wmv").string();
    const std::string spool = target + ".index.tail.tmp";
    const Bytes expected = asftest::Injected(c.file, c.position, kPayload);
    const Bytes prefix(c.file.begin(), c.file.begin() + static_cast<ptrdiff_t>(c.position));
    const Bytes tail(c.file.begin() + static_cast<ptrdiff_t>(c.position), c.file.end());

    Outcome clean = RunInjection(dir, c, Fault::kNone, 0);
    ASSERT_TRUE(clean.result);
    ASSERT_EQ(qktest::ReadBytes(target), expected);

    int repairs = 0;  // failures after the file had begun to change
    for (long n = 1; n <= clean.calls; ++n) {
      SCOPED_TRACE("failing call " + std::to_string(n));
      Outcome run = RunInjection(dir, c, fault, n);
      Bytes now = qktest::ReadBytes(target);
      bool spoolKept = fs::exists(spool);
      if (run.result) {
        EXPECT_EQ(now, expected);
        EXPECT_FALSE(spoolKept);
        continue;
      }
      if (run.targetWritten) ++repairs;
      // Nothing in front of the insertion point is ever written.
      ASSERT_GE(now.size(), prefix.size());
      EXPECT_TRUE(std::equal(prefix.begin(), prefix.end(), now.begin()));
      if (spoolKept) {
        EXPECT_NE(fault, Fault::kOnce) << "a single failure must be repaired in place";
        EXPECT_EQ(qktest::ReadBytes(spool), tail);
      } else if (fault == Fault::kOnce || !run.targetWritten) {
        EXPECT_EQ(now, c.file);
      } else if (fault == Fault::kTargetBroken) {
        // The repair could not write the target, so the tail had to go to the spool.
        EXPECT_TRUE(tail.empty()) << "the moved bytes were lost";
      } else {
        // Nothing at all could be written after the failure, the spool
        // included: a spooled tail must still lie in its spool file, and the
        // target holds the rewrite as far as it got, over the original bytes.
        // Only a tail that lived in this call's memory can be gone.
        EXPECT_LE(tail.size(), c.memoryTailLimit) << "a spooled tail was lost";
        EXPECT_TRUE(IsRewriteCutShort(now, c.file, expected));
      }
    }
    EXPECT_GT(repairs, 0) << "no failure hit the rewrite";
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectorRecovery,
                         ::testing::Values(Fault::kOnce, Fault::kTargetBroken, Fault::kAllBroken),
                         [](const ::testing::TestParamInfo<Fault>& info) {
                           switch (info.param) {
                             case Fault::kOnce: return std::string("Once");
                             case Fault::kTargetBroken: return std::string("TargetBroken");
                             default: return std::string("AllBroken");
                           }
                         });

// A spool file left by a failed repair may hold the only copy of a tail: the
// next call must neither overwrite it nor touch the file.
TEST(InjectorRecovery, LeftoverSpoolBlocksTheNextCall) {
  qktest::TempDir dir;
  const std::string target = (dir / "clip.wmv").string();
  const Bytes file = asftest::Build({{asftest::kHeaderGuid, 100}, {asftest::kSimpleIndexGuid, 60}});
  const Bytes leftover = asftest::Filler(5, 60);
  qktest::WriteBytes(target, file);
  qktest::WriteBytes(target + ".index.tail.tmp", leftover);

  AsfXmpInjector injector(target, false);
  EXPECT_FALSE(injector.Inject(kPayload.data(), kPayload.size()));
  EXPECT_EQ(qktest::ReadBytes(target), file);
  EXPECT_EQ(qktest::ReadBytes(target + ".index.tail.tmp"), leftover);
}

}  // namespace
