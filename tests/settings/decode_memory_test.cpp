// Also covers memory_trim.cpp.
// The decode estimate and the working-set trim as exported: the processor
// count this machine reports, and the lines they leave in the process log.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>

#include "qk_log.h"
#include "qk_settings.h"
#include "settings/decode_memory.h"
#include "settings/decode_memory_profile.h"
#include "settings_test_support.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

// The code the decode tests expect an estimate for; the scenario below also uses it.
constexpr unsigned int kAvc1 = 0x31637661;
constexpr unsigned int kLowerHevc = 0x63766568;  // "hevc": not accepted

// The scenario process uses the real processor count, with no ProcessorsSeen, so its logged
// estimate is recomputed with this value.
unsigned Processors() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

// GetDecodeMemSize sees `count` processors while this lives.
class ProcessorsSeen {
 public:
  // The count is static so the lambda needs no capture and can convert to a plain
  // ProcessorCountSource; a second live ProcessorsSeen would change what the first one reports, so
  // only one should exist at a time.
  explicit ProcessorsSeen(unsigned count) {
    count_ = count;
    previous_ = SetProcessorCountSource([] { return count_; });
  }
  // Puts back whatever source was installed before, so each loop case ends with the previous
  // source restored.
  ~ProcessorsSeen() { SetProcessorCountSource(previous_); }
  ProcessorsSeen(const ProcessorsSeen&) = delete;
  ProcessorsSeen& operator=(const ProcessorsSeen&) = delete;

 private:
  static inline unsigned count_ = 0;
  ProcessorCountSource previous_;
};

// H.264 from the measured figures (111.79 MB for 4 processors, 145.82 for 12,
// 152.31 for 28, at 1920 × 1080): below 5 processors the first, from 16 on
// the last, in between on the line through the first two.
TEST(DecodeMemory, EstimateFollowsTheProcessorCount) {
  struct Case {
    unsigned processors;
    int width, height, bitDepth;
    int megabytes;
  } const cases[] = {
      {1, 1920, 1080, 8, 111},   {4, 1920, 1080, 8, 111},  {8, 1920, 1080, 8, 128},
      {8, 1920, 1080, 10, 257},  {8, 960, 540, 8, 32},     {12, 1920, 1080, 8, 145},
      {16, 1920, 1080, 8, 152},  {20, 1920, 1080, 8, 152}, {20, 1920, 1080, 10, 304},
  };
  // The line through 4 and 12 processors rises (145.82 − 111.79) / 8 = 4.25375 MB per processor,
  // so 8 give 111.79 + 4 × 4.25375 = 128.805, truncated to 128. The 10-bit row expects 257 from 2
  // × 128.805, 960 × 540 expects 32 from a quarter of it, and 20 processors at 10 bits expect 304
  // from 2 × 152.31.
  for (const Case& c : cases) {
    ProcessorsSeen seen(c.processors);
    EXPECT_EQ(GetDecodeMemSize(kAvc1, c.width, c.height, c.bitDepth), c.megabytes)
        << c.processors << " processors, " << c.width << " x " << c.height << ", "
        << c.bitDepth << " bits";
  }
}

TEST(DecodeMemory, EstimateUsesTheProcessorsOfThisMachine) {
  // Null installs the library's standard source and returns the previous one; setting null again
  // then hands back that same function, showing null means the standard source.
  ProcessorCountSource standard = SetProcessorCountSource(nullptr);  // the library's own
  ASSERT_NE(standard, nullptr);
  EXPECT_EQ(standard(), Processors());
  EXPECT_EQ(SetProcessorCountSource(nullptr), standard);
}

// Both a code the profiles do not accept and zero give an estimate of 0.
TEST(DecodeMemory, UnsupportedCodesAndPicturesTooLarge) {
  EXPECT_EQ(GetDecodeMemSize(kLowerHevc, 1920, 1080, 8), 0);
  EXPECT_EQ(GetDecodeMemSize(0, 1920, 1080, 8), 0);
  // Pictures too large for any memory saturate instead of overflowing.
  EXPECT_EQ(GetDecodeMemSize(kAvc1, INT_MAX, INT_MAX, 10), INT_MAX);
}

// ---- The log lines ----

QK_SCENARIO(decode_and_trim_lines) {
  using qktest::Report;
  // Opens the process log in the scenario's process; every line the test below counts is written
  // before QKLogUninit.
  ctx.Proc<decltype(&QKLogInit)>("QKLogInit")(nullptr, 0, 0, 1);
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  auto decode = ctx.Proc<decltype(&GetDecodeMemSize)>("GetDecodeMemSize");
  auto trim = ctx.Proc<decltype(&IsNeedProcessMemorySize)>("IsNeedProcessMemorySize");

  Report("unsupported", decode(kLowerHevc, 1920, 1080, 8));
  Report("avc1", decode(kAvc1, 1920, 1080, 8));
  // The marks split the log so trim lines can be counted for each call separately.
  log(qktest::U(L"mark: untrimmed"));
  // With both arguments zero no trim happens and 0 is returned. A first argument of 1, or a
  // threshold above the free memory, each trims, returns 1 and logs one line.
  Report("untrimmed", trim(0, 0));
  log(qktest::U(L"mark: forced"));
  Report("forced", trim(1, 0));
  log(qktest::U(L"mark: threshold"));
  Report("threshold", trim(0, 0xFFFFFFFFu));  // more than any machine has free
  ctx.Proc<decltype(&QKLogUninit)>("QKLogUninit")();
  return 0;
}

TEST(DecodeMemoryScenario, EstimateAndTrimLeaveTheirLines) {
  qktest::TempDir dir;
  auto result = qktest::RunScenario("decode_and_trim_lines", dir.path());
  ASSERT_EQ(result.exitCode, 0) << result.output;
  auto figures = qktest::ParseReport(result.output);
  EXPECT_EQ(figures["unsupported"], "0");
  EXPECT_EQ(figures["untrimmed"], "0");
  EXPECT_EQ(figures["forced"], "1");
  EXPECT_EQ(figures["threshold"], "1");

  std::wstring log = qktest::ReadProcessLog(dir.path());
  // The rejected code is logged in decimal: 0x63766568 is 1668703592. The line must appear exactly
  // once.
  EXPECT_EQ(qktest::Count(log, L"]  QK_Log::GetDecodeMemSize [0],Cant Support Detect "
                               L"dwfourcc[1668703592]\r\n"),
            1u)
      << qktest::Utf8(log);

  std::wsmatch estimate;
  ASSERT_TRUE(std::regex_search(log, estimate,
                                std::wregex(L"\\]  QK_Log::GetDecodeMemSize\\[(\\d+\\.\\d{6})\\]MB\\r\\n")))
      << qktest::Utf8(log);
  // The estimate is logged with six decimals, so a tolerance of 5e-7 is half of the last printed
  // digit.
  double logged = std::stod(estimate[1].str());
  EXPECT_NEAR(logged, DecodeCoefficient(*FindDecodeMemProfile(kAvc1), kBand1080, Processors()),
              5e-7);
  // The returned integer is the logged figure truncated; for example, 145.820000 would be reported
  // as 145.
  EXPECT_EQ(figures["avc1"], std::to_string(static_cast<int>(logged)));

  size_t untrimmed = log.find(L"mark: untrimmed"), forced = log.find(L"mark: forced"),
         threshold = log.find(L"mark: threshold");
  // npos is the largest size_t, so the ordered comparisons plus threshold != npos prove all three
  // marks were found.
  ASSERT_TRUE(untrimmed < forced && forced < threshold && threshold != std::wstring::npos);
  const std::wstring trimLine = L"QK_Log::IsNeedProcessMemorySize[1]";
  EXPECT_EQ(qktest::Count(log.substr(untrimmed, forced - untrimmed), trimLine), 0u);
  EXPECT_EQ(qktest::Count(log.substr(forced, threshold - forced), trimLine), 1u);
  EXPECT_EQ(qktest::Count(log.substr(threshold), trimLine), 1u);

  // The figures sit before the inner line break, inside the brackets.
  std::wsmatch memInfo;
  std::wstring afterForced = log.substr(forced);
  ASSERT_TRUE(std::regex_search(
      afterForced, memInfo,
      std::wregex(L"\\]  QK_Log::IsNeedProcessMemorySize\\[1\\] ,MemInfo\\[Phys\\((\\d+)/(\\d+) "
                  L"MB\\), PageFile\\((\\d+)/(\\d+) MB\\)\\r\\n\\]\\r\\n")))
      << qktest::Utf8(afterForced);
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  // Shifting by 20 turns the bytes GlobalMemoryStatus reports into whole megabytes, the unit of
  // the log. Only the total is compared exactly, since the free figures change between readings.
  EXPECT_EQ(std::stoull(memInfo[2].str()), status.dwTotalPhys >> 20);
  EXPECT_LE(std::stoull(memInfo[1].str()), std::stoull(memInfo[2].str()));
  EXPECT_LE(std::stoull(memInfo[3].str()), std::stoull(memInfo[4].str()));
}

}  // namespace
