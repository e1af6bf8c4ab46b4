// qklog triage --rules: the signatures made by a rules file instead of the
// built-in ones, and a file that cannot be used refused before any upload is
// read. The uploads hold small dumps made byte by byte: one thread faulting
// in a module of its own, with no stack to walk past the fault.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "dump/dump_bytes.h"
#include "qklog/run_program.h"
#include "support/temp_dir.h"

namespace {

using qktest::Arg;

constexpr uint64_t kAlpha = 0x10000000, kBeta = 0x20000000;

// A Windows x64 dump of an access violation at `rip`, with alpha.dll and
// beta.dll loaded.
dumptest::Bytes FaultAt(uint64_t rip) {
  dumptest::DumpBuilder builder;
  builder.Stream(7, dumptest::SystemInfo(9, 2));
  dumptest::Bytes context = dumptest::Context(rip, 0x30000);
  uint32_t contextAt = builder.Data(context);
  builder.Stream(
      3, dumptest::ThreadList({{0x40, contextAt}}, 1, static_cast<uint32_t>(context.size())));
  uint32_t alpha = builder.Text("C:\\App\\alpha.dll");
  uint32_t beta = builder.Text("C:\\App\\beta.dll");
  builder.Stream(4, dumptest::ModuleList({{kAlpha, 0x10000, alpha}, {kBeta, 0x10000, beta}}));
  builder.Stream(6, dumptest::ExceptionStream(0x40, 0xC0000005, rip,
                                              static_cast<uint32_t>(context.size()), contextAt));
  return builder.Build();
}

// Two uploads, one crash each, in different modules.
class TriageRules : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(inbox_ / "one");
    std::filesystem::create_directories(inbox_ / "two");
    qktest::WriteBytes(inbox_ / "one" / "2024_01_02_03_04_05_Fault_100.dmp",
                       FaultAt(kAlpha + 0x1010));
    qktest::WriteBytes(inbox_ / "two" / "2024_01_02_03_04_06_Fault_200.dmp",
                       FaultAt(kBeta + 0x2020));
  }

  // The signatures of the crashes triage --json printed.
  std::multiset<std::string> Signatures(const qktest::ProgramResult& result) {
    std::multiset<std::string> signatures;
    std::istringstream lines(result.out);
    std::string line;
    while (std::getline(lines, line)) {
      nlohmann::json record = nlohmann::json::parse(line);
      if (record["record"] == "crash") signatures.insert(record["signature"].get<std::string>());
    }
    return signatures;
  }

  qktest::TempDir dir_;
  std::filesystem::path inbox_ = dir_ / "inbox";
};

TEST_F(TriageRules, ARulesFileRegroupsTheCrashes) {
  // Built in: each crash's own module is its culprit.
  auto builtIn = qktest::RunQklog({"triage", "--json", Arg(inbox_)});
  ASSERT_EQ(builtIn.exitCode, 0) << builtIn.err;
  std::multiset<std::string> apart = Signatures(builtIn);
  ASSERT_EQ(apart.size(), 2u) << builtIn.out;
  EXPECT_EQ(std::set<std::string>(apart.begin(), apart.end()).size(), 2u) << builtIn.out;

  // Both modules taken for fault machinery and access violations tagged: one
  // signature, the tag's, for both crashes.
  qktest::WriteText(dir_ / "rules.txt",
                    "# local rules\n"
                    "skip  (alpha|beta)\\.dll\\+.*   # both modules only report faults\n"
                    "tag   0xC0000005  access_violation  # told apart by the code alone\n");
  auto together =
      qktest::RunQklog({"triage", "--json", "--rules", Arg(dir_ / "rules.txt"), Arg(inbox_)});
  ASSERT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(Signatures(together),
            (std::multiset<std::string>{"access_violation", "access_violation"}))
      << together.out;

  // The table shows one group of two crashes.
  auto table = qktest::RunQklog({"triage", "--rules", Arg(dir_ / "rules.txt"), Arg(inbox_)});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_NE(table.out.find("access_violation"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("alpha.dll"), std::string::npos) << table.out;
}

TEST_F(TriageRules, AFileThatCannotBeUsedIsRefusedBeforeAnyUploadIsRead) {
  struct Case {
    const char* name;
    const char* text;  // nullptr: no file at all
    const char* message;
  };
  const Case cases[] = {
      {"a rule without its reason", "skip  alpha\\.dll\\+.*   # fine\npass  beta\\.dll\\+.*\n",
       ": not a signature rules file: line 2: no reason given"},
      {"an unknown kind of rule", "drop  alpha\\.dll\\+.*   # why\n",
       ": not a signature rules file: line 1: "},
      {"a pattern that is no regular expression", "skip  alpha(\\.dll   # why\n",
       ": not a signature rules file: line 1: "},
      {"no such file", nullptr, ": no such file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::path rules = dir_ / "bad-rules.txt";
    std::filesystem::remove(rules);
    if (c.text != nullptr) qktest::WriteText(rules, c.text);
    auto result = qktest::RunQklog({"triage", "--json", "--rules", Arg(rules), Arg(inbox_)});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("qklog: " + Arg(rules) + c.message), std::string::npos) << result.err;
  }
}

}  // namespace
