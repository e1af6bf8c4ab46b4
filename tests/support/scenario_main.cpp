// main() of test programs that host process scenarios: a child run executes
// one scenario, any other run is an ordinary GoogleTest run.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "support/scenario.h"

int main(int argc, char** argv) {
  int wideCount = 0;
  wchar_t** wideArgs = CommandLineToArgvW(GetCommandLineW(), &wideCount);
  int exitCode = 0;
  if (wideArgs != nullptr && qktest::RunScenarioIfAsked(wideCount, wideArgs, &exitCode)) {
    LocalFree(wideArgs);
    return exitCode;
  }
  LocalFree(wideArgs);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
