/*
 * Launches a program with its standard output and error sent into two files in a fresh TempDir,
 * optionally reading a file as standard input, then reads both files back into a ProgramResult
 * once the child has ended. On Windows a quoted command line and inheritable file handles go to
 * CreateProcessW; elsewhere posix_spawn file actions attach the files and the program is found
 * through a PATH search. exitCode keeps its default of -1 when the launch fails. QklogPath turns
 * the build's QKLOG_TOOL_PATH into a path this process can open, and RunQklog feeds it to
 * RunProgram.
 */
#include "run_program.h"

#include <fstream>
#include <iterator>

#include "support/temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace qktest {

namespace fs = std::filesystem;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// stream iterator then starts at its end.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#if defined(_WIN32)
// Quoting for the command line that the C runtime splits into argv.
std::wstring Quote(const std::wstring& arg) {
  // An argument with no blank, tab or quote passes unchanged; an empty one still gets quoted, as
  // "", so it remains a separate argument.
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them, so before a quote each is doubled and
    // one more escapes the quote: the argument a\"b becomes "a\\\"b".
    quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, L'\\');
  return quoted + L"\"";
}

HANDLE Inheritable(const fs::path& file, bool write) {
  // bInheritHandle is TRUE so the child receives these handles, since CreateProcessW is told to
  // inherit; writing uses CREATE_ALWAYS, which truncates, while reading needs the file to exist.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(file.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#endif

}  // namespace

ProgramResult RunProgram(const fs::path& program, const std::vector<std::string>& args, const fs::path& input) {
  TempDir dir;
  const fs::path outFile = dir / "out", errFile = dir / "err";
  ProgramResult result;
#if defined(_WIN32)
  // With no application name, CreateProcessW takes the program from the first token of the command
  // line, so the program path is quoted like any argument; arguments are read as UTF-8 and
  // widened.
  std::wstring command = Quote(program.wstring());
  for (const std::string& arg : args) command += L" " + Quote(fs::u8path(arg).wstring());
  HANDLE out = Inheritable(outFile, true), err = Inheritable(errFile, true);
  // Without an input file the child gets this process's own standard input, which is why only an
  // opened input handle is closed afterwards.
  HANDLE in = input.empty() ? GetStdHandle(STD_INPUT_HANDLE) : Inheritable(input, false);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out;
  startup.hStdError = err;
  startup.hStdInput = in;
  PROCESS_INFORMATION process{};
  // CreateProcessW needs a writable command buffer, which command.data() provides; if the launch
  // fails, exitCode stays -1.
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process)) {
    // Waits at most 120000 ms, two minutes, before reading the exit code.
    WaitForSingleObject(process.hProcess, 120000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(out);
  CloseHandle(err);
  if (!input.empty()) CloseHandle(in);
#else
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  std::vector<std::string> argvText = {program.string()};
  argvText.insert(argvText.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argvText) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH when argv[0] has no slash; argvText owns the strings argv points
  // into, so it is not resized after argv is built. If the spawn fails, exitCode stays -1 and both
  // strings come back empty.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal reports 128 plus the signal number, as shells do: signal 9 gives
    // 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
  result.out = Slurp(outFile);
  result.err = Slurp(errFile);
  return result;
}

fs::path QklogPath() {
  std::string built = QKLOG_TOOL_PATH;
#if defined(_WIN32)
  // For example /build/qklog becomes Z:\build\qklog.
  if (!built.empty() && built[0] == '/') {  // a host path: Wine shows it on Z:
    for (char& c : built) c = c == '/' ? '\\' : c;
    built = "Z:" + built;
  }
#endif
  return fs::u8path(built);
}

ProgramResult RunQklog(const std::vector<std::string>& args, const fs::path& input) {
  return RunProgram(QklogPath(), args, input);
}

}  // namespace qktest
