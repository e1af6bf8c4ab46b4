// Records per second through the log's write path, against a floor: one bare
// WriteFile per record of the same bytes the log writes (no clock, no lock, no
// formatting, no rotation), in the same run. Also: LogFile::Log and QKLog on
// 1, 2, 4 and 8 threads (rotations at 5 MiB included), QKLogEx with its
// formatting, two processes on one log path, a plain stdio logger and spdlog
// flushing every record, all fed the same messages; the cost of one rotation;
// and each thread's share of the records in a 2 s flood. Best of three runs.
#include <windows.h>

#include <algorithm>
#include <atomic>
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

constexpr int kRecords = 200000;  // per run, shared among the threads
constexpr int kRuns = 3;
constexpr int kThreadCounts[] = {1, 2, 4, 8};
constexpr double kFloodSeconds = 2.0;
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

// Runs `logOne(thread, i)` for kRecords records split among `threads` threads,
// all released at once; returns records per second.
double Measure(int threads, const std::function<void(int, int)>& logOne) {
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([&, t] {
      ++ready;
      while (!go.load()) std::this_thread::yield();
      for (int i = 0; i < kRecords / threads; ++i) logOne(t, i);
    });
  while (ready.load() < threads) std::this_thread::yield();
  LARGE_INTEGER start, stop;
  QueryPerformanceCounter(&start);
  go = true;
  for (auto& worker : workers) worker.join();
  QueryPerformanceCounter(&stop);
  return (kRecords / threads) * threads / Seconds(start, stop);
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

// The floor: each record as the log writes it (header, message, line end),
// made before timing, then one WriteFile per record on a file held as the log
// holds its own (deny-write sharing).
double FloorRate() {
  std::vector<std::wstring> records;
  for (int i = 0; i < kRecords; ++i)
    records.push_back(L"#2026-12-14 01:46:20.123#[1234]  " + Message(0, i) + L"\r\n");
  return Best("floor", [&](const fs::path& folder) {
    HANDLE file = CreateFileW((folder / "Log.txt").c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0.0;
    double rate = Measure(1, [&](int, int i) {
      DWORD written = 0;
      WriteFile(file, records[i].data(), static_cast<DWORD>(records[i].size() * 2), &written, nullptr);
    });
    CloseHandle(file);
    return rate;
  });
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

// The process log of a copy of the DLL loaded from `folder` (the process log
// is once per process and module, so each run loads its own copy).
class ProcessLogCopy {
 public:
  ProcessLogCopy(const fs::path& dll, const fs::path& folder) {
    fs::copy_file(dll, folder / "QK_Log.dll");
    module_ = LoadLibraryW((folder / "QK_Log.dll").c_str());
    if (module_ == nullptr) return;
    init_ = Find<decltype(&QKLogInit)>("QKLogInit");
    log = Find<decltype(&QKLog)>("QKLog");
    logEx = Find<decltype(&QKLogEx)>("QKLogEx");
    uninit_ = Find<decltype(&QKLogUninit)>("QKLogUninit");
    init_(nullptr, 0, 0, 1);
  }
  ~ProcessLogCopy() {
    if (module_ == nullptr) return;
    uninit_();
    FreeLibrary(module_);
  }
  bool loaded() const { return module_ != nullptr; }

  decltype(&QKLog) log = nullptr;
  decltype(&QKLogEx) logEx = nullptr;

 private:
  template <class Function>
  Function Find(const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  HMODULE module_ = nullptr;
  decltype(&QKLogInit) init_ = nullptr;
  decltype(&QKLogUninit) uninit_ = nullptr;
};

double QKLogRate(const fs::path& dll, int threads) {
  auto messages = Messages(threads);
  return Best("qklog", [&](const fs::path& folder) {
    ProcessLogCopy copy(dll, folder);
    if (!copy.loaded()) return 0.0;
    return Measure(threads, [&](int t, int i) { copy.log(U(messages[t][i].c_str())); });
  });
}

double QKLogExRate(const fs::path& dll) {
  return Best("qklogex", [&](const fs::path& folder) {
    ProcessLogCopy copy(dll, folder);
    if (!copy.loaded()) return 0.0;
    return Measure(1, [&](int t, int i) { copy.logEx(U(L"record %d of thread %d: %s"), i, t, kFiller); });
  });
}

// `threads` threads log through one LogFile for kFloodSeconds, as fast as they
// can; each thread's records as a share of an even split, the smallest first.
std::vector<double> FloodShares(int threads) {
  fs::path folder = FreshFolder("flood", threads);
  std::vector<double> shares;
  {
    LogFile log(U((folder / "Log.txt").c_str()));
    std::vector<long long> counts(threads, 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        std::wstring message = Message(t, 0);
        long long n = 0;
        while (!stop.load(std::memory_order_relaxed)) {
          log.Log(U(message.c_str()));
          ++n;
        }
        counts[t] = n;
      });
    Sleep(static_cast<DWORD>(kFloodSeconds * 1000));
    stop = true;
    for (auto& worker : workers) worker.join();
    long long total = 0;
    for (long long n : counts) total += n;
    for (long long n : counts) shares.push_back(total > 0 ? double(n) * threads / double(total) : 0);
  }
  std::sort(shares.begin(), shares.end());
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return shares;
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

void Row(const std::string& what, double rate) { printf("  %-40s %12.0f records/s\n", what.c_str(), rate); }
void Ratio(const std::string& what, double a, double b, double target = 0) {
  if (b <= 0) return;
  if (target > 0)
    printf("  %-40s %12.2f   (target >= %.2f: %s)\n", what.c_str(), a / b, target,
           a / b >= target ? "met" : "NOT met");
  else
    printf("  %-40s %12.2f\n", what.c_str(), a / b);
}
std::string Threads(int n) { return std::to_string(n) + (n == 1 ? " thread" : " threads"); }

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc > 1 && std::wstring(argv[1]) == L"--child") return ChildMain(argc, argv);

  wchar_t self[MAX_PATH * 4];
  GetModuleFileNameW(nullptr, self, MAX_PATH * 4);
  fs::path dll = fs::path(self).parent_path() / "QK_Log.dll";

  printf("log_bench: %d records a run, best of %d runs, rotation at 5 MiB\n", kRecords, kRuns);
  double floor = FloorRate();
  std::vector<double> logFile, qkLog, stdio, spdlog;
  for (int threads : kThreadCounts) {
    logFile.push_back(LogFileRate(threads));
    qkLog.push_back(QKLogRate(dll, threads));
    stdio.push_back(StdioRate(threads));
#ifdef QKLOG_BENCH_SPDLOG
    spdlog.push_back(SpdlogRate(threads));
#endif
  }
  double qkLogEx = QKLogExRate(dll);
  double twoProcesses = TwoProcessRate(fs::path(self));
  double rotationMs = RotationMs();

  Row("floor: bare WriteFile, 1 thread", floor);
  for (size_t k = 0; k < logFile.size(); ++k) Row("LogFile::Log, " + Threads(kThreadCounts[k]), logFile[k]);
  for (size_t k = 0; k < qkLog.size(); ++k) Row("QKLog, " + Threads(kThreadCounts[k]), qkLog[k]);
  Row("QKLogEx with formatting, 1 thread", qkLogEx);
  Row("LogFile::Log, 2 processes, one path", twoProcesses);
  for (size_t k = 0; k < stdio.size(); ++k) Row("stdio baseline, " + Threads(kThreadCounts[k]), stdio[k]);
  for (size_t k = 0; k < spdlog.size(); ++k)
    Row("spdlog flushing every record, " + Threads(kThreadCounts[k]), spdlog[k]);
  if (spdlog.empty()) printf("  (spdlog not found at build time)\n");
  printf("  %-40s %12.1f ms\n", "one rotation (5 MiB), LogFile::Log", rotationMs);

  printf("against the floor\n");
  Ratio("LogFile::Log, 1 thread / floor", logFile[0], floor, 0.8);
  Ratio("QKLog, 1 thread / floor", qkLog[0], floor, 0.8);
  Ratio("QKLogEx, 1 thread / floor", qkLogEx, floor);
  Ratio("stdio baseline, 1 thread / floor", stdio[0], floor);
  if (!spdlog.empty()) Ratio("spdlog, 1 thread / floor", spdlog[0], floor);
  printf("more threads against one\n");
  for (size_t k = 1; k < logFile.size(); ++k)
    Ratio("LogFile::Log, " + Threads(kThreadCounts[k]) + " / 1 thread", logFile[k], logFile[0], 1.0);
  for (size_t k = 1; k < qkLog.size(); ++k)
    Ratio("QKLog, " + Threads(kThreadCounts[k]) + " / 1 thread", qkLog[k], qkLog[0], 1.0);
  printf("against the baselines, same threads\n");
  for (size_t k = 0; k < logFile.size(); ++k) {
    Ratio("LogFile / stdio, " + Threads(kThreadCounts[k]), logFile[k], stdio[k]);
    if (k < spdlog.size()) Ratio("LogFile / spdlog, " + Threads(kThreadCounts[k]), logFile[k], spdlog[k]);
  }
  printf("sharing one log path\n");
  Ratio("2 processes / 1 process (1 thread)", twoProcesses, logFile[0]);

  printf("fairness: each thread's records in a %.0f s flood through one LogFile, as a share of an even split\n",
         kFloodSeconds);
  for (int threads : {2, 4, 8}) {
    std::vector<double> shares = FloodShares(threads);
    printf("  %-10s", Threads(threads).c_str());
    for (double share : shares) printf(" %5.2f", share);
    printf("   (target: smallest >= 0.33: %s)\n", !shares.empty() && shares[0] >= 1.0 / 3 ? "met" : "NOT met");
  }
  return 0;
}
