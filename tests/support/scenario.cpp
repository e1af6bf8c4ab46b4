/*
 * Runs process-level scenarios by starting this same test program again as a child, with a
 * scenario flag and a DLL-folder flag on its command line. In the parent, RunScenario copies the
 * built DLL into the folder, starts the child with its standard output on a pipe and an adjusted
 * environment, and collects the output and the exit code. In the child, RunScenarioIfAsked finds
 * the scenario in a name-keyed registry, loads the DLL copy and returns the scenario's result.
 * ScenarioRegistrar objects fill that registry during static initialisation. Exit codes 90, 91 and
 * 92 mark harness failures in the child, and 99 marks a child killed after the timeout.
 */
#include "support/scenario.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace qktest {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t kScenarioFlag[] = L"--qk-scenario=";
constexpr wchar_t kFolderFlag[] = L"--qk-dll-folder=";
constexpr DWORD kChildTimeoutMs = 180000;
constexpr int kStartAttempts = 5;
constexpr DWORD kStartRetryMs = 200;

// A function-local static, so registrars running during static initialisation in any translation
// unit find the map already constructed.
std::map<std::string, ScenarioFunction>& Registry() {
  static std::map<std::string, ScenarioFunction> registry;
  return registry;
}

// Each char becomes one wchar_t, which matches the text only for ASCII.
std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Follows the quoting rules CommandLineToArgvW undoes. Backslashes stay literal unless a quote
// follows them. Before a quote, they are doubled and one more escapes the quote. For example, a\"b
// becomes "a\\\"b".
std::wstring Quote(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else {
      if (c == L'"') quoted.append(backslashes + 1, L'\\');
      backslashes = 0;
    }
    quoted += c;
  }
  quoted.append(backslashes, L'\\');
  return quoted + L"\"";
}

// The child is this same executable, so it holds the same registered scenarios.
std::wstring ThisProgram() {
  wchar_t path[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, path, MAX_PATH * 4);
  return path;
}

// The environment block for the child: ours with the overrides applied.
std::wstring EnvironmentBlock(const std::vector<std::pair<std::wstring, std::wstring>>& overrides) {
  // The map sorts the variables by name, and the block is rebuilt in that order.
  std::map<std::wstring, std::wstring> variables;
  wchar_t* block = GetEnvironmentStringsW();
  for (wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    std::wstring text(entry);
    // The search starts at 1 because entries such as =C:=C:\dir have a name that begins with '='.
    size_t equals = text.find(L'=', 1);
    if (equals == std::wstring::npos) continue;
    variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  FreeEnvironmentStringsW(block);
  for (const auto& [name, value] : overrides) {
    // Every entry whose name matches the override ignoring case is removed, so an override of Path
    // also replaces PATH.
    for (auto it = variables.begin(); it != variables.end();) {
      it = _wcsicmp(it->first.c_str(), name.c_str()) == 0 ? variables.erase(it) : std::next(it);
    }
    if (!value.empty()) variables[name] = value;
  }
  std::wstring result;
  for (const auto& [name, value] : variables) result += name + L"=" + value + L'\0';
  // The block ends with one more null after the last entry's terminator.
  result += L'\0';
  return result;
}

}  // namespace

// A missing export ends the child at once with code 90, so a scenario never calls through a null
// pointer.
FARPROC ScenarioContext::RequireProc(const char* name) const {
  FARPROC proc = GetProcAddress(dll, name);
  if (proc == nullptr) {
    fprintf(stderr, "scenario: no export %s\n", name);
    exit(90);
  }
  return proc;
}

// Registering a name a second time replaces the earlier function.
ScenarioRegistrar::ScenarioRegistrar(const char* name, ScenarioFunction function) {
  Registry()[name] = function;
}

// A path starting with '/' has its slashes turned to backslashes and Z: put in front. For example,
// /b/QK_Log.dll becomes Z:\b\QK_Log.dll, and any other text is used unchanged.
fs::path BuildOutputPath(std::string built) {
  if (!built.empty() && built[0] == '/') {  // a host path: Wine shows it on Z:
    for (char& c : built) c = c == '/' ? '\\' : c;
    built = "Z:" + built;
  }
  return fs::path(Widen(built));
}

fs::path BuiltDllPath() { return BuildOutputPath(QKLOG_DLL_PATH); }

ScenarioResult RunScenario(const char* name, const fs::path& dllFolder, const RunOptions& options) {
  ScenarioResult result;
  // The copy overwrites one left by an earlier run in the same folder.
  fs::create_directories(dllFolder);
  if (options.copyDll)
    fs::copy_file(BuiltDllPath(), dllFolder / L"QK_Log.dll", fs::copy_options::overwrite_existing);

  std::wstring command = Quote(ThisProgram()) + L" " + kScenarioFlag + Widen(name) + L" " +
                         Quote(kFolderFlag + dllFolder.wstring());
  for (const auto& arg : options.args) command += L" " + Quote(arg);

  // Only the write end stays inheritable, so the child holds no read end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  std::wstring environment = EnvironmentBlock(options.environment);
  // Under a heavily loaded Wine a process start is now and then refused
  // outright; a few spaced attempts keep that from failing a scenario that
  // never ran.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < kStartAttempts && !started; ++attempt) {
    if (attempt > 0) Sleep(kStartRetryMs);
    started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                             &process);
  }
  // The parent closes its write end before reading. Otherwise ReadFile would never see the pipe
  // end after the child exits.
  CloseHandle(writeEnd);
  if (!started) {
    fprintf(stderr, "scenario: cannot start %s (%lu)\n", name, GetLastError());
    CloseHandle(readEnd);
    return result;
  }

  char buffer[4096];
  DWORD got = 0;
  // The output is drained before the wait, so a child writing more than the pipe holds is not left
  // blocked. The loop ends when the last writer closes the pipe.
  while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0)
    result.output.append(buffer, got);
  CloseHandle(readEnd);

  // A child still running after 180 s is killed with exit code 99.
  if (WaitForSingleObject(process.hProcess, kChildTimeoutMs) != WAIT_OBJECT_0)
    TerminateProcess(process.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return result;
}

// Arguments other than the two flags go into ctx.args. Without the scenario flag it returns false,
// and main runs GoogleTest as usual.
bool RunScenarioIfAsked(int argc, wchar_t** argv, int* exitCode) {
  std::wstring scenario, folder;
  ScenarioContext ctx{};
  for (int i = 1; i < argc; ++i) {
    std::wstring arg = argv[i];
    if (arg.rfind(kScenarioFlag, 0) == 0) {
      scenario = arg.substr(wcslen(kScenarioFlag));
    } else if (arg.rfind(kFolderFlag, 0) == 0) {
      folder = arg.substr(wcslen(kFolderFlag));
    } else {
      ctx.args.push_back(arg);
    }
  }
  if (scenario.empty()) return false;

  // Each wide unit is narrowed to one char to match the registry's narrow names.
  std::string key(scenario.begin(), scenario.end());
  auto found = Registry().find(key);
  if (found == Registry().end()) {
    fprintf(stderr, "scenario: unknown %s\n", key.c_str());
    *exitCode = 91;
    return true;
  }
  ctx.dllFolder = folder;
  // The DLL is loaded by its full path inside the folder.
  ctx.dll = LoadLibraryW((ctx.dllFolder / L"QK_Log.dll").c_str());
  if (ctx.dll == nullptr) {
    fprintf(stderr, "scenario: cannot load the DLL copy (%lu)\n", GetLastError());
    *exitCode = 92;
    return true;
  }
  *exitCode = found->second(ctx);
  // stdout is flushed before main returns, so everything the scenario printed reaches the parent's
  // pipe.
  fflush(stdout);
  return true;
}

}  // namespace qktest
