// The decode estimate and the working-set trim as exported: the processor
// count this machine reports, and the lines they leave in the process log.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <regex>
#include <string>

#include "qk_log.h"
#include "qk_settings.h"
#include "settings_test_support.h"
#include "support/scenario.h"
#include "support/temp_dir.h"

namespace {

constexpr unsigned int kAvc1 = 0x31637661;
constexpr unsigned int kLowerHevc = 0x63766568;  // "hevc": not accepted

unsigned Processors() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

// H.264, 1080 band, from the measured figures for 4, 12 and 28 processors.
double H264FullHdCoefficient(unsigned n) {
  if (n <= 4) return 111.79;
  if (n >= 16) return 152.31;
  return 111.79 + (145.82 - 111.79) * (n - 4) / 8.0;
}

TEST(DecodeMemory, EstimateUsesTheProcessorsOfThisMachine) {
  double c = H264FullHdCoefficient(Processors());
  EXPECT_EQ(GetDecodeMemSize(kAvc1, 1920, 1080, 8), static_cast<int>(c + 1e-9)) << Processors();
  EXPECT_EQ(GetDecodeMemSize(kAvc1, 1920, 1080, 10), static_cast<int>(2 * c + 1e-9));
  EXPECT_EQ(GetDecodeMemSize(kAvc1, 960, 540, 8), static_cast<int>(c / 4 + 1e-9));
  EXPECT_EQ(GetDecodeMemSize(kLowerHevc, 1920, 1080, 8), 0);
  EXPECT_EQ(GetDecodeMemSize(0, 1920, 1080, 8), 0);
  // Pictures too large for any memory saturate instead of overflowing.
  EXPECT_EQ(GetDecodeMemSize(kAvc1, INT_MAX, INT_MAX, 10), INT_MAX);
}

// ---- The log lines ----

QK_SCENARIO(decode_and_trim_lines) {
  using qktest::Report;
  ctx.Proc<decltype(&QKLogInit)>("QKLogInit")(nullptr, 0, 0, 1);
  auto log = ctx.Proc<decltype(&QKLog)>("QKLog");
  auto decode = ctx.Proc<decltype(&GetDecodeMemSize)>("GetDecodeMemSize");
  auto trim = ctx.Proc<decltype(&IsNeedProcessMemorySize)>("IsNeedProcessMemorySize");

  Report("unsupported", decode(kLowerHevc, 1920, 1080, 8));
  Report("avc1", decode(kAvc1, 1920, 1080, 8));
  log(qktest::U(L"mark: untrimmed"));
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
  EXPECT_EQ(qktest::Count(log, L"]  QK_Log::GetDecodeMemSize [0],Cant Support Detect "
                               L"dwfourcc[1668703592]\r\n"),
            1u)
      << qktest::Utf8(log);

  std::wsmatch estimate;
  ASSERT_TRUE(std::regex_search(log, estimate,
                                std::wregex(L"\\]  QK_Log::GetDecodeMemSize\\[(\\d+\\.\\d{6})\\]MB\\r\\n")))
      << qktest::Utf8(log);
  double logged = std::stod(estimate[1].str());
  EXPECT_NEAR(logged, H264FullHdCoefficient(Processors()), 5e-7);
  EXPECT_EQ(figures["avc1"], std::to_string(static_cast<int>(logged)));

  size_t untrimmed = log.find(L"mark: untrimmed"), forced = log.find(L"mark: forced"),
         threshold = log.find(L"mark: threshold");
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
  EXPECT_EQ(std::stoull(memInfo[2].str()), status.dwTotalPhys >> 20);
  EXPECT_LE(std::stoull(memInfo[1].str()), std::stoull(memInfo[2].str()));
  EXPECT_LE(std::stoull(memInfo[3].str()), std::stoull(memInfo[4].str()));
}

}  // namespace
