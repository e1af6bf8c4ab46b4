// Process-level tests: behaviour that happens once per process, or depends on
// where QK_Log.dll lies, runs in a child process of the test program that loads
// a fresh copy of the DLL from a folder of the test's choosing.
//
//   QK_SCENARIO(init_twice) {          // runs in the child
//     auto init = ctx.Proc<decltype(&QKLogInit)>("QKLogInit");
//     ...
//     return 0;                        // the child's exit code
//   }
//   TEST(ProcessLog, InitTwice) {      // runs in the test program
//     TempDir dir;
//     auto result = RunScenario("init_twice", dir.path());
//     EXPECT_EQ(result.exitCode, 0);
//   }
#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qktest {

struct ScenarioContext {
  HMODULE dll;                      // the loaded copy
  std::filesystem::path dllFolder;  // where the copy lies
  std::vector<std::wstring> args;   // the extra arguments RunScenario was given

  // An export of the copy; aborts the scenario (exit code 90) when missing.
  template <class F>
  F Proc(const char* name) const {
    return reinterpret_cast<F>(reinterpret_cast<void*>(RequireProc(name)));
  }
  FARPROC RequireProc(const char* name) const;
};

using ScenarioFunction = int (*)(ScenarioContext& ctx);

struct ScenarioRegistrar {
  ScenarioRegistrar(const char* name, ScenarioFunction function);
};

#define QK_SCENARIO(name)                                                        \
  static int name##_scenario(qktest::ScenarioContext& ctx);                      \
  static qktest::ScenarioRegistrar name##_registrar(#name, name##_scenario);     \
  static int name##_scenario([[maybe_unused]] qktest::ScenarioContext& ctx)

struct ScenarioResult {
  int exitCode = -1;
  std::string output;  // what the child wrote to its standard output
};

struct RunOptions {
  std::vector<std::wstring> args;
  // Variables set (or, with an empty value, removed) in the child's environment.
  std::vector<std::pair<std::wstring, std::wstring>> environment;
  bool copyDll = true;  // false: dllFolder already holds the DLL to load
};

inline RunOptions WithArgs(std::vector<std::wstring> args) {
  RunOptions options;
  options.args = std::move(args);
  return options;
}

// Copies QK_Log.dll into `dllFolder` (created when missing) and runs the
// scenario in a child process that loads that copy.
ScenarioResult RunScenario(const char* name, const std::filesystem::path& dllFolder,
                           const RunOptions& options = {});

// The QK_Log.dll the build produced.
std::filesystem::path BuiltDllPath();
// A file the build produced, named as CMake gives it (a host path when
// cross-building), as this program sees it.
std::filesystem::path BuildOutputPath(std::string built);

// Runs the scenario named on the command line, if any; returns true and sets
// `exitCode` when this process is a scenario child.
bool RunScenarioIfAsked(int argc, wchar_t** argv, int* exitCode);

}  // namespace qktest
