// Records per second: LogFile::Log (1 and 2 threads, and two processes on one
// log path) and QKLogEx with formatting, against a plain stdio logger and spdlog flushing every record,
// all fed the same messages, rotations at 5 MiB included. Best of three runs.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "qk_log.h"
#include "stdio_logger.h"

#ifdef QKLOG_BENCH_SPDLOG
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/spdlog.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr int kRecords = 100000;  // per run, shared among the threads
constexpr int kRuns = 3;
const wchar_t kFiller[] = L"the quick brown fox jumps over the lazy dog, 0123456789";

const unsigned short* U(const wchar_t* text) { return reinterpret_cast<const unsigned short*>(text); }

std::wstring Message(int thread, int i) {
  return L"record " + std::to_wstring(i) + L" of thread " + std::to_wstring(thread) + L": " + kFiller;
}

fs::path FreshFolder(const char* tag, int run) {
  fs::path folder = fs::temp_directory_path() /
                    ("qklog-bench-" + std::to_string(GetCurrentProcessId()) + "-" + tag + "-" +
                     std::to_string(run));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

// Runs `logOne(thread, i)` for kRecords records split among `threads` threads;
// returns records per second.
double Measure(int threads, const std::function<void(int, int)>& logOne) {
  LARGE_INTEGER start, stop;
  QueryPerformanceCounter(&start);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < kRecords / threads; ++i) logOne(t, i);
    });
  for (auto& worker : workers) worker.join();
  QueryPerformanceCounter(&stop);
  return kRecords / Seconds(start, stop);
}

// Best of kRuns, each in a fresh folder prepared by `run(folder)`.
double Best(const char* tag, const std::function<double(const fs::path&)>& run) {
  double best = 0;
  for (int r = 0; r < kRuns; ++r) {
    fs::path folder = FreshFolder(tag, r);
    double rate = run(folder);
    if (rate > best) best = rate;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  return best;
}

// Messages are built before timing so that every logger gets the same text for free.
std::vector<std::vector<std::wstring>> Messages(int threads) {
  std::vector<std::vector<std::wstring>> messages(threads);
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < kRecords / threads; ++i) messages[t].push_back(Message(t, i));
  return messages;
}

double LogFileRate(int threads) {
  auto messages = Messages(threads);
  return Best("logfile", [&](const fs::path& folder) {
    LogFile log(U((folder / "Log.txt").c_str()));
    return Measure(threads, [&](int t, int i) { log.Log(U(messages[t][i].c_str())); });
  });
}

double StdioRate(int threads) {
  auto messages = Messages(threads);
  return Best("stdio", [&](const fs::path& folder) {
    StdioLogger log((folder / "Log.txt").wstring());
    return Measure(threads, [&](int t, int i) { log.Log(messages[t][i].c_str()); });
  });
}

// QKLogEx formats the message itself. The process log is once per process and
// module, so each run loads its own copy of the DLL from its folder.
double QKLogExRate(const fs::path& dll) {
  return Best("qklogex", [&](const fs::path& folder) {
    fs::copy_file(dll, folder / "QK_Log.dll");
    HMODULE copy = LoadLibraryW((folder / "QK_Log.dll").c_str());
    if (copy == nullptr) return 0.0;
    auto init = reinterpret_cast<decltype(&QKLogInit)>(reinterpret_cast<void*>(GetProcAddress(copy, "QKLogInit")));
    auto logEx = reinterpret_cast<decltype(&QKLogEx)>(reinterpret_cast<void*>(GetProcAddress(copy, "QKLogEx")));
    auto uninit = reinterpret_cast<decltype(&QKLogUninit)>(reinterpret_cast<void*>(GetProcAddress(copy, "QKLogUninit")));
    init(nullptr, 0, 0, 1);
    double rate = Measure(1, [&](int t, int i) {
      logEx(U(L"record %d of thread %d: %s"), i, t, kFiller);
    });
    uninit();
    FreeLibrary(copy);
    return rate;
  });
}

// Two processes writing one log path at the same moment, kRecords / 2 each:
// records per second of both together, from the first start to the last end.
// Each child is this program started with "--child <log path> <thread tag>
// <start event> <ready semaphore> <time file>".
int ChildMain(int argc, wchar_t** argv) {
  if (argc < 7) return 2;
  std::vector<std::wstring> messages;
  for (int i = 0; i < kRecords / 2; ++i) messages.push_back(Message(_wtoi(argv[3]), i));
  HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, argv[4]);
  HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, argv[5]);
  if (go == nullptr || ready == nullptr) return 3;
  LogFile log(U(argv[2]));
  ReleaseSemaphore(ready, 1, nullptr);
  WaitForSingleObject(go, INFINITE);
  LARGE_INTEGER start, stop;
  QueryPerformanceCounter(&start);
  for (const std::wstring& message : messages) log.Log(U(message.c_str()));
  QueryPerformanceCounter(&stop);
  FILE* out = _wfopen(argv[6], L"w");
  if (out == nullptr) return 4;
  fprintf(out, "%lld %lld\n", start.QuadPart, stop.QuadPart);
  fclose(out);
  return 0;
}

double TwoProcessRate(const fs::path& self) {
  return Best("twoproc", [&](const fs::path& folder) {
    std::wstring tag = std::to_wstring(GetCurrentProcessId()) + L"-" + folder.filename().wstring();
    std::wstring goName = L"Local\\qklog-bench-go-" + tag, readyName = L"Local\\qklog-bench-ready-" + tag;
    HANDLE go = CreateEventW(nullptr, TRUE, FALSE, goName.c_str());
    HANDLE ready = CreateSemaphoreW(nullptr, 0, 2, readyName.c_str());
    PROCESS_INFORMATION children[2] = {};
    for (int c = 0; c < 2; ++c) {
      std::wstring command = L"\"" + self.wstring() + L"\" --child \"" + (folder / "Log.txt").wstring() +
                             L"\" " + std::to_wstring(c) + L" " + goName + L" " + readyName + L" \"" +
                             (folder / ("time" + std::to_string(c) + ".txt")).wstring() + L"\"";
      STARTUPINFOW startup = {};
      startup.cb = sizeof startup;
      if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &children[c]))
        return 0.0;
    }
    for (int c = 0; c < 2; ++c) WaitForSingleObject(ready, INFINITE);
    SetEvent(go);
    long long first = 0, last = 0;
    for (int c = 0; c < 2; ++c) {
      WaitForSingleObject(children[c].hProcess, INFINITE);
      CloseHandle(children[c].hProcess);
      CloseHandle(children[c].hThread);
      long long start = 0, stop = 0;
      FILE* in = _wfopen((folder / ("time" + std::to_string(c) + ".txt")).c_str(), L"r");
      if (in == nullptr || fscanf(in, "%lld %lld", &start, &stop) != 2) return 0.0;
      fclose(in);
      if (c == 0 || start < first) first = start;
      if (c == 0 || stop > last) last = stop;
    }
    CloseHandle(go);
    CloseHandle(ready);
    LARGE_INTEGER from, to;
    from.QuadPart = first;
    to.QuadPart = last;
    return kRecords / Seconds(from, to);
  });
}

// What one rotation costs a writer: the records of a single thread timed one
// by one over twelve rotations; the twelve slowest calls are the ones that
// rotated. The median of those less the median of the others, in ms.
double RotationMs() {
  constexpr int kRotations = 12;
  std::vector<double> rotations;
  Best("rotation", [&](const fs::path& folder) {
    std::wstring message = Message(0, 0) + std::wstring(1000, L'.');
    size_t perRotation = 5242880 / ((message.size() + 40) * 2) + 2;
    std::vector<double> times;
    LogFile log(U((folder / "Log.txt").c_str()));
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    for (size_t i = 0; i < perRotation * kRotations; ++i) {
      QueryPerformanceCounter(&start);
      log.Log(U(message.c_str()));
      QueryPerformanceCounter(&stop);
      times.push_back(1000.0 * double(stop.QuadPart - start.QuadPart) / double(frequency.QuadPart));
    }
    std::sort(times.begin(), times.end());
    double plain = times[(times.size() - kRotations) / 2];
    double rotation = times[times.size() - kRotations / 2] - plain;
    rotations.push_back(rotation);
    return 1.0 / rotation;  // Best keeps the fastest
  });
  std::sort(rotations.begin(), rotations.end());
  return rotations.empty() ? 0 : rotations.front();
}

#ifdef QKLOG_BENCH_SPDLOG
double SpdlogRate(int threads) {
  std::vector<std::vector<std::string>> messages(threads);
  for (int t = 0; t < threads; ++t)
    for (int i = 0; i < kRecords / threads; ++i) {
      std::wstring wide = Message(t, i);
      messages[t].push_back(std::string(wide.begin(), wide.end()));
    }
  return Best("spdlog", [&](const fs::path& folder) {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        (folder / "Log.txt").string(), 5242880, 10);
    spdlog::logger log("bench", sink);
    log.set_pattern("#%Y-%m-%d %H:%M:%S.%e#[%t]  %v");
    log.flush_on(spdlog::level::trace);
    return Measure(threads, [&](int t, int i) { log.info(messages[t][i]); });
  });
}
#endif

void Row(const char* what, double rate) { printf("  %-38s %12.0f records/s\n", what, rate); }
void Ratio(const char* what, double a, double b) {
  if (b > 0) printf("  %-38s %12.2f\n", what, a / b);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc > 1 && std::wstring(argv[1]) == L"--child") return ChildMain(argc, argv);

  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  fs::path dll = fs::path(self).parent_path() / "QK_Log.dll";

  printf("log_bench: %d records a run, best of %d runs, rotation at 5 MiB\n", kRecords, kRuns);
  double logFile1 = LogFileRate(1), logFile2 = LogFileRate(2);
  double stdio1 = StdioRate(1), stdio2 = StdioRate(2);
  double qkLogEx = QKLogExRate(dll);
  double twoProcesses = TwoProcessRate(fs::path(self));
  double rotationMs = RotationMs();
  Row("LogFile::Log, 1 thread", logFile1);
  Row("LogFile::Log, 2 threads", logFile2);
  Row("LogFile::Log, 2 processes, one path", twoProcesses);
  Row("QKLogEx with formatting, 1 thread", qkLogEx);
  Row("stdio baseline, 1 thread", stdio1);
  Row("stdio baseline, 2 threads", stdio2);
  printf("  %-38s %12.1f ms\n", "one rotation (5 MiB), LogFile::Log", rotationMs);
  double spdlog1 = 0, spdlog2 = 0;
#ifdef QKLOG_BENCH_SPDLOG
  spdlog1 = SpdlogRate(1);
  spdlog2 = SpdlogRate(2);
  Row("spdlog flushing every record, 1 thread", spdlog1);
  Row("spdlog flushing every record, 2 threads", spdlog2);
#else
  printf("  (spdlog not found at build time)\n");
#endif
  printf("ratios (target: >= 0.90 of stdio, >= 1.00 of spdlog)\n");
  Ratio("LogFile / stdio, 1 thread", logFile1, stdio1);
  Ratio("LogFile / stdio, 2 threads", logFile2, stdio2);
  Ratio("QKLogEx / stdio, 1 thread", qkLogEx, stdio1);
  Ratio("LogFile / spdlog, 1 thread", logFile1, spdlog1);
  Ratio("LogFile / spdlog, 2 threads", logFile2, spdlog2);
  Ratio("QKLogEx / spdlog, 1 thread", qkLogEx, spdlog1);
  printf("sharing one log path\n");
  Ratio("2 processes / 1 process (1 thread)", twoProcesses, logFile1);
  Ratio("2 processes / stdio, 1 thread", twoProcesses, stdio1);
  return 0;
}
