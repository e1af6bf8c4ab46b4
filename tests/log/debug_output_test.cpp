// The debug output channel in processes whose temporary folder is private:
// with the recording stand-in of "DbgOut.Dll", with none, and with one that
// lacks the entry point.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qk_log.h"
#include "support/child_report.h"
#include "support/scenario.h"
#include "support/standins/dbgout/dbgout_standin.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using qktest::RunOptions;
using qktest::RunScenario;
using qktest::ScenarioContext;
using qktest::TempDir;

// The exports take QKWChar text; the cast changes only the pointer type, so wide literals can be
// passed straight in.
const QKWChar* U(const wchar_t* text) { return reinterpret_cast<const QKWChar*>(text); }

// An export of the DLL copy as the function type it has.
template <class F>
F Export(const ScenarioContext& ctx, const char* name) {
  // The cast goes through void*, so each call reaches the export of the DLL copy that the scenario
  // loaded.
  return reinterpret_cast<F>(reinterpret_cast<void*>(ctx.RequireProc(name)));
}

// The three exports are resolved once per scenario, and every call in it goes through these
// pointers.
struct Exports {
  explicit Exports(const ScenarioContext& ctx)
      : output(Export<decltype(&QKOutput)>(ctx, "QKOutput")),
        outputEx(Export<decltype(&QKOutputEx)>(ctx, "QKOutputEx")),
        outputImg(Export<decltype(&QKOutputImg)>(ctx, "QKOutputImg")) {}
  decltype(&QKOutput) output;
  decltype(&QKOutputEx) outputEx;
  decltype(&QKOutputImg) outputImg;
};

// In the child: the tracing library as this process loaded it from the
// temporary folder (first argument), or null.
HMODULE LoadedTraceLibrary(const ScenarioContext& ctx) {
  // GetModuleHandleW only finds a module that is already loaded, here by full path, so asking
  // never loads the tracing library itself.
  return GetModuleHandleW((fs::path(ctx.args.at(0)) / L"DbgOut.Dll").c_str());
}

std::string Hex(const char* bytes, int count) {
  std::string hex;
  char pair[3];
  for (int i = 0; i < count; ++i) {
    // The cast keeps bytes above 0x7F from sign-extending; byte 0xFC gives "fc", two digits per
    // byte.
    snprintf(pair, sizeof pair, "%02x", static_cast<unsigned char>(bytes[i]));
    hex += pair;
  }
  return hex;
}

// Reports "ret" with each result, then "call" with "<command> <arg1> <arg3>
// <arg4> <text as hex or '-'> <arg2>" for each call the stand-in recorded.
void PrintRecords(const ScenarioContext& ctx, const std::vector<intptr_t>& results) {
  // Parse keeps the "ret" and "call" lines in separate lists, each in output order, so result i
  // and call i come from the same call.
  for (intptr_t result : results) qktest::Report("ret", static_cast<long long>(result));
  HMODULE trace = LoadedTraceLibrary(ctx);
  // Without the tracing library only the results are printed, and the test sees no calls.
  if (trace == nullptr) return;
  // The recording functions are looked up in the loaded library itself; if either is missing, no
  // call lines are printed.
  auto count = reinterpret_cast<DbgOutCallCountFunction>(
      reinterpret_cast<void*>(GetProcAddress(trace, "DbgOutCallCount")));
  auto at = reinterpret_cast<DbgOutCallAtFunction>(
      reinterpret_cast<void*>(GetProcAddress(trace, "DbgOutCallAt")));
  static DbgOutCall call;
  for (int i = 0; count != nullptr && at != nullptr && i < count(); ++i) {
    // Printing stops at the first record that at() cannot fetch.
    if (!at(i, &call)) break;
    char fields[160];
    // The fields are printed as args[0], args[2], args[3], then the text, with args[1] last; Parse
    // reads them in the same order.
    snprintf(fields, sizeof fields, "%llu %llu %llu %llu", (unsigned long long)call.command,
             (unsigned long long)call.args[0], (unsigned long long)call.args[2],
             (unsigned long long)call.args[3]);
    // The hex gets a leading "x", so a text of zero bytes still prints as a word that Parse can
    // read.
    qktest::Report("call", std::string(fields) + " " +
                               (call.textBytes < 0 ? "-" : "x" + Hex(call.text, call.textBytes)) +
                               " " + std::to_string((unsigned long long)call.args[1]));
  }
}

// The text holds characters outside ASCII, so the expected bytes come from the ANSI code page
// conversion.
const wchar_t kUmlauts[] = L"Gr\u00FC\u00DFe";

// The expected call holds 509 'x' and then CRLF, so the text is cut to 509 units before the line
// end is added.
std::wstring LongText() { return std::wstring(600, L'x'); }
// A surrogate pair across the cut: units 508 and 509 of 520.
std::wstring PairAtTheCut() {
  // At the 509-unit cut, unit 508 would be the high surrogate alone; the expected text ends after
  // 508 'a', so the whole pair is dropped.
  return std::wstring(508, L'a') + L"\xD83D\xDE00" + std::wstring(10, L'b');
}

// The calls are made in the order of the expected table in
// TextAndImageCallsReachTheTracingLibrary.
QK_SCENARIO(output_calls) {
  Exports qk(ctx);
  std::vector<intptr_t> results;
  results.push_back(qk.output(U(L"0123456789")));
  results.push_back(qk.outputEx(7, U(L"seven")));
  results.push_back(qk.outputEx(0xFFFFFFFFu, U(L"all bits")));
  results.push_back(qk.output(U(L"")));
  results.push_back(qk.output(nullptr));
  results.push_back(qk.output(U(kUmlauts)));
  results.push_back(qk.output(U(LongText().c_str())));
  results.push_back(qk.outputEx(2, U(PairAtTheCut().c_str())));
  // The -1 reaches the recorder with all 64 bits set, while the 48-bit value arrives whole in
  // args[1].
  results.push_back(qk.outputImg(-1, static_cast<intptr_t>(0x123456789ABCll)));
  PrintRecords(ctx, results);
  return 0;
}

QK_SCENARIO(output_unload) {
  Exports qk(ctx);
  std::vector<intptr_t> results{qk.output(U(L"before unload"))};
  PrintRecords(ctx, results);
  qktest::Report("loaded", LoadedTraceLibrary(ctx) != nullptr ? 1 : 0);
  // After the library under test is freed, "loaded after unload" must be 0, so unloading it also
  // released the tracing library.
  FreeLibrary(ctx.dll);
  qktest::Report("loaded after unload", LoadedTraceLibrary(ctx) != nullptr ? 1 : 0);
  return 0;
}

// One call of each export. With a second argument (a tracing library to copy
// into the temporary folder), that library appears afterwards, too late to be
// noticed, and two more calls follow.
QK_SCENARIO(output_each) {
  Exports qk(ctx);
  std::vector<intptr_t> results{qk.output(U(L"text")), qk.outputEx(3, U(L"text")),
                                qk.outputImg(1, 2)};
  if (ctx.args.size() > 1) {
    // The folder is counted before the copy; the test without a library expects 0, so the three
    // calls wrote nothing there.
    qktest::Report("entries", static_cast<long long>(std::distance(
                                  fs::directory_iterator(ctx.args[0]), fs::directory_iterator())));
    fs::copy_file(ctx.args[1], fs::path(ctx.args[0]) / L"DbgOut.Dll");
    // The test expects these two calls to return 0 and the library to stay unloaded, so a copy
    // that appears later is never picked up.
    results.push_back(qk.output(U(L"late")));
    results.push_back(qk.outputImg(1, 2));
  }
  PrintRecords(ctx, results);
  qktest::Report("loaded", LoadedTraceLibrary(ctx) != nullptr ? 1 : 0);
  return 0;
}

// First calls from several threads at once, each thread on its own channel.
QK_SCENARIO(output_threads) {
  Exports qk(ctx);
  std::vector<std::thread> threads;
  std::vector<std::vector<intptr_t>> results(4);
  for (unsigned t = 0; t < 4; ++t) {
    // Each thread writes only results[t], so no two threads touch the same vector.
    threads.emplace_back([&qk, &results, t] {
      for (int i = 0; i < 25; ++i)
        results[t].push_back(qk.outputEx(t, U(std::to_wstring(i).c_str())));
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<intptr_t> all;
  // The results are joined thread by thread, so their order says nothing about call order; the
  // test compares them as a set.
  for (const auto& each : results) all.insert(all.end(), each.begin(), each.end());
  PrintRecords(ctx, all);
  return 0;
}

// The fields are in the order the "call" line prints them, with arg2 last.
struct Call {
  unsigned long long command, arg1, arg3, arg4, arg2;
  std::string text;  // hex, or "-" for no text
};

struct Report {
  std::vector<long long> results;
  std::vector<Call> calls;
  std::vector<std::string> other;  // the scenario's other reports, "name value"
};

Report Parse(const std::string& output) {
  Report report;
  for (const auto& [kind, value] : qktest::ReportLines(output)) {
    std::istringstream words(value);
    if (kind == "ret") {
      long long result = 0;
      words >> result;
      report.results.push_back(result);
    } else if (kind == "call") {
      Call call;
      words >> call.command >> call.arg1 >> call.arg3 >> call.arg4 >> call.text >> call.arg2;
      // The leading "x" is erased so the text compares directly with HexOf; "-" is kept as it is.
      if (call.text != "-") call.text.erase(0, 1);
      report.calls.push_back(call);
    } else {
      // Other reports keep their output order, as in "loaded 1".
      report.other.push_back(kind + " " + value);
    }
  }
  return report;
}

std::string HexOf(const std::string& bytes) {
  return Hex(bytes.data(), static_cast<int>(bytes.size()));
}

std::string Ansi(const wchar_t* text) {
  char bytes[64] = {};
  // Expected texts go through the same system ANSI code page, so they match on any machine
  // setting.
  WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return bytes;
}

// The test libraries are looked up by file name in the folder of the built DLL.
fs::path StandIn(const wchar_t* name) { return qktest::BuiltDllPath().parent_path() / name; }

// A process whose TMP and TEMP are `temp`, optionally holding `traceLibrary`
// as "DbgOut.Dll".
Report RunWithTraceLibrary(const char* scenario, const TempDir& dir, const wchar_t* traceLibrary,
                           std::vector<std::wstring> extraArgs = {}) {
  fs::path temp = dir / L"temp";
  fs::create_directories(temp);
  if (traceLibrary != nullptr) fs::copy_file(StandIn(traceLibrary), temp / L"DbgOut.Dll");
  RunOptions options;
  // The temporary folder is also the first scenario argument, so LoadedTraceLibrary looks in the
  // same folder the library searches.
  options.args = {temp.wstring()};
  options.args.insert(options.args.end(), extraArgs.begin(), extraArgs.end());
  // TMP and TEMP both point at the private folder, each with a trailing backslash.
  options.environment = {{L"TMP", temp.wstring() + L"\\"}, {L"TEMP", temp.wstring() + L"\\"}};
  // The DLL copy goes into dir/dll, which the test without a library lists to show nothing else
  // was created beside it.
  auto result = RunScenario(scenario, dir / L"dll", options);
  // The exit code is only expected, not asserted, so the reports are still parsed and shown when
  // it fails.
  EXPECT_EQ(result.exitCode, 0) << result.output;
  return Parse(result.output);
}

TEST(DebugOutput, TextAndImageCallsReachTheTracingLibrary) {
  TempDir dir;
  Report report = RunWithTraceLibrary("output_calls", dir, L"dbgout_standin.dll");

  struct {
    unsigned long long command, arg1;
    std::string text;  // the 8-bit text; empty for the image command
  } const expected[] = {
      {1, 0, "0123456789\r\n"},
      {1, 7, "seven\r\n"},
      {1, 0xFFFFFFFFull, "all bits\r\n"},  // zero-extended, not sign-extended
      {1, 0, "\r\n"},
      {1, 0, "\r\n"},  // a null text sends the line end alone
      {1, 0, Ansi(kUmlauts) + "\r\n"},
      {1, 0, std::string(509, 'x') + "\r\n"},
      {1, 2, std::string(508, 'a') + "\r\n"},  // never half a surrogate pair
      {3, 0xFFFFFFFFFFFFFFFFull, ""},
  };
  const size_t count = sizeof expected / sizeof expected[0];
  ASSERT_EQ(report.calls.size(), count);
  ASSERT_EQ(report.results.size(), count);
  for (size_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    const Call& call = report.calls[i];
    // Result i must be kDbgOutResultBase + i, so the value returned by the recorder came back for
    // the matching call.
    EXPECT_EQ(report.results[i], kDbgOutResultBase + static_cast<long long>(i));
    EXPECT_EQ(call.command, expected[i].command);
    EXPECT_EQ(call.arg1, expected[i].arg1);
    // The third and fourth arguments are 0 for every call.
    EXPECT_EQ(call.arg3, 0u);
    EXPECT_EQ(call.arg4, 0u);
    if (expected[i].command == 1) {
      EXPECT_EQ(call.text, HexOf(expected[i].text));
      // For text calls only a nonzero args[1] is required, not any exact value.
      EXPECT_NE(call.arg2, 0u);
    } else {
      EXPECT_EQ(call.text, "-");
      // The image value passes all 48 bits unchanged.
      EXPECT_EQ(call.arg2, 0x123456789ABCull);
    }
  }
}

TEST(DebugOutput, TracingLibraryIsFreedWhenTheLibraryUnloads) {
  TempDir dir;
  Report report = RunWithTraceLibrary("output_unload", dir, L"dbgout_standin.dll");
  ASSERT_EQ(report.calls.size(), 1u);
  EXPECT_EQ(report.calls[0].text, HexOf("before unload\r\n"));
  EXPECT_EQ(report.other, (std::vector<std::string>{"loaded 1", "loaded after unload 0"}));
}

TEST(DebugOutput, WithoutTracingLibraryEverythingIsZeroAndLaterCopiesAreIgnored) {
  TempDir dir;
  Report report =
      RunWithTraceLibrary("output_each", dir, nullptr, {StandIn(L"dbgout_standin.dll").wstring()});
  // Five zeros: the three first calls and the two made after the late copy.
  EXPECT_EQ(report.results, (std::vector<long long>{0, 0, 0, 0, 0}));
  EXPECT_TRUE(report.calls.empty());
  // Nothing was written to the temporary folder, and nothing beside the DLL.
  EXPECT_EQ(report.other, (std::vector<std::string>{"entries 0", "loaded 0"}));
  std::set<fs::path> besideDll;
  for (const auto& entry : fs::directory_iterator(dir / L"dll"))
    besideDll.insert(entry.path().filename());
  // The folder of the DLL holds only QK_Log.dll after the run.
  EXPECT_EQ(besideDll, std::set<fs::path>{L"QK_Log.dll"});
}

TEST(DebugOutput, LibraryWithoutEntryPointIsLoadedButNeverCalled) {
  TempDir dir;
  Report report = RunWithTraceLibrary("output_each", dir, L"dbgout_noentry.dll");
  // The library loads ("loaded 1") but, lacking the entry point, each of the three calls returns
  // 0.
  EXPECT_EQ(report.results, (std::vector<long long>{0, 0, 0}));
  EXPECT_EQ(report.other, (std::vector<std::string>{"loaded 1"}));
}

TEST(DebugOutput, ConcurrentFirstCallsAllArrive) {
  TempDir dir;
  Report report = RunWithTraceLibrary("output_threads", dir, L"dbgout_standin.dll");
  // 4 threads times 25 calls each makes 100.
  ASSERT_EQ(report.calls.size(), 100u);
  std::set<std::pair<unsigned long long, std::string>> seen;
  for (const Call& call : report.calls) seen.insert({call.arg1, call.text});
  for (unsigned t = 0; t < 4; ++t)
    for (int i = 0; i < 25; ++i)
      EXPECT_TRUE(seen.count({t, HexOf(std::to_string(i) + "\r\n")})) << t << "/" << i;
  std::set<long long> results(report.results.begin(), report.results.end());
  // 100 distinct results, the smallest being the base, show that every call got its own return
  // value.
  EXPECT_EQ(results.size(), 100u);
  EXPECT_EQ(*results.begin(), kDbgOutResultBase);
}

}  // namespace
