// qklog triage: the crashes of many uploads grouped by signature, as a page,
// a table or JSON Lines.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "command_line.h"
#include "commands.h"
#include "input_file.h"
#include "output.h"
#include "progress_line.h"
#include "readers/dump/symbol_store.h"
#include "readers/triage/crash_groups.h"
#include "readers/triage/triage_json.h"
#include "readers/triage/triage_page.h"
#include "readers/triage/upload_crashes.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: qklog triage [-o PAGE.html] [--json] [--jobs N] [--symbols STORE]... [--modules "
    "DIR]...\n"
    "                    [--rules FILE] INBOX...\n"
    "The crashes of many users' uploads grouped by signature. Each folder or .zip\n"
    "directly in an INBOX is one upload (an INBOX that is itself a zip is one); every\n"
    "dump in it is read, its faulting thread walked and signed (the frames of the\n"
    "fault machinery left out, memory and heap functions joined to their caller),\n"
    "and joined to the log of its process in its own folder. Zips are read in place.\n"
    "Prints a table of the groups, largest first: crashes, uploads, machines, first\n"
    "and last seen, editor versions, signature; then what was skipped.\n"
    "  -o PAGE.html    also write one self-contained page: the groups with the\n"
    "                  attributes more frequent in each than among all crashes, the\n"
    "                  faulting threads' last records (numbers masked), examples\n"
    "  --json          instead of the table, JSON Lines: one object per crash, one\n"
    "                  per skipped upload or dump (fields: see docs/triage.md)\n"
    "  --jobs N        uploads read at once (default: one per processor)\n"
    "  --symbols STORE a symbol store (qklog symbols add): each module's own build\n"
    "  --modules DIR   folders holding the modules' PE files, for unwinding and names\n"
    "  --rules FILE    the signature rules to sign by instead of the built-in ones\n"
    "                  (the format of qklog's signature_rules.txt: see docs/triage.md)\n"
    "Exit: 0 done, 1 no dump found, 2 bad usage or anything skipped.\n";

// A rules file is a page or two of text; anything far larger is not one.
constexpr uint64_t kMaxRulesBytes = uint64_t{1} << 20;

// Inboxes from this size on show a progress line on a terminal.
constexpr uint64_t kLargeInboxBytes = uint64_t{64} << 20;

// Counts the bytes of an upload for the progress line: a file's own size, or the sum of the
// regular files below a folder. An error counts as 0 or ends the walk early, so sizing never fails
// the command.
uint64_t UploadBytes(const fs::path& upload) {
  std::error_code ec;
  if (!fs::is_directory(upload, ec)) {
    uint64_t size = fs::file_size(upload, ec);
    return ec ? 0 : size;
  }
  uint64_t total = 0;
  // increment(ec) is used instead of ++, so an unreadable subfolder ends the walk instead of
  // throwing.
  for (fs::recursive_directory_iterator it(upload, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code sizeError;
    if (it->is_regular_file(sizeError)) total += it->file_size(sizeError);
  }
  return total;
}

// Each dump read allocates and frees blocks of its own size (the file, its
// list of memory ranges); glibc hands such blocks back to the kernel on every
// free, and taking them again page by page cost triage more than reading the
// dumps. Kept in the process instead, the peak stays that of a few dumps per
// thread.
void KeepFreedBlocks() {
#if defined(__GLIBC__)
  // Blocks up to 32 MiB come from the heap instead of a mapping of their own, and the top of the
  // heap is given back only once 256 MiB of it are free. Dumps larger than 32 MiB still get their
  // own mappings.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
#endif
}

// The uploads of the inboxes, in name order per inbox.
std::vector<fs::path> ListUploads(const std::vector<std::string>& inboxes, std::vector<TriageProblem>* problems) {
  // An inbox that cannot be listed records a problem, which later counts as skipped and gives exit
  // 2, and it still contributes the entries read before the error.
  std::vector<fs::path> uploads;
  for (const std::string& inbox : inboxes) {
    fs::path path = fs::u8path(inbox);
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      // A zip (or anything else) given by itself is one upload.
      uploads.push_back(path);
      continue;
    }
    std::vector<fs::path> found;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) found.push_back(it->path());
    if (ec) problems->push_back({inbox, "", "cannot list the folder: " + ec.message()});
    // Sorting makes the upload order, and with it the JSON and progress order, independent of the
    // order the folder is listed in. The inboxes themselves keep the order they were given in.
    std::sort(found.begin(), found.end());
    uploads.insert(uploads.end(), found.begin(), found.end());
  }
  return uploads;
}

// Reads uploads on `jobs` threads and hands each one's crashes to `take` in
// upload order, at most a window of uploads ahead of it: memory holds the
// crashes of a few uploads, not of the inbox.
void ReadUploads(const std::vector<fs::path>& uploads, const std::vector<fs::path>& modules,
                 const std::vector<fs::path>& stores, const SignatureRules& rules, unsigned jobs,
                 const std::function<void(size_t, UploadCrashes&&)>& take) {
  // A worker may start an upload only while it is fewer than `window` uploads ahead of the one
  // being handed over. For example, 8 jobs allow uploads handed to handed+31 to be read or held,
  // so at most 32 results wait in memory behind a slow one.
  const size_t window = static_cast<size_t>(jobs) * 4;
  std::mutex mutex;
  std::condition_variable changed;
  // One slot per upload. A slot holds its crashes from the moment a worker finishes until the
  // consumer takes them, and is then reset to free the memory.
  std::vector<std::optional<UploadCrashes>> done(uploads.size());
  size_t next = 0, handed = 0;
  auto work = [&] {
    for (;;) {
      size_t index;
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Wakes when every upload is claimed (to exit) or the window has room. Each change to
        // next, handed or done notifies all waiters.
        changed.wait(lock, [&] { return next >= uploads.size() || next < handed + window; });
        if (next >= uploads.size()) return;
        index = next++;
      }
      // The read happens outside the lock, so the jobs read in parallel.
      UploadCrashes crashes =
          ReadUploadCrashes(uploads[index], uploads[index].u8string(), modules, stores, rules);
      std::lock_guard<std::mutex> lock(mutex);
      done[index] = std::move(crashes);
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  // With no uploads, each worker sees nothing left and returns at once, and `take` is never
  // called.
  for (unsigned i = 0; i < jobs; ++i) threads.emplace_back(work);
  // The calling thread is the consumer. It waits for the uploads strictly in index order, so
  // `take` sees them in upload order whatever order the workers finish in.
  while (handed < uploads.size()) {
    UploadCrashes crashes;
    {
      std::unique_lock<std::mutex> lock(mutex);
      changed.wait(lock, [&] { return done[handed].has_value(); });
      crashes = std::move(*done[handed]);
      done[handed].reset();
    }
    // `take` runs without the lock, so grouping and printing overlap with reading. `handed`
    // advances only after `take` returns, so the window is counted from the upload being taken.
    take(handed, std::move(crashes));
    {
      std::lock_guard<std::mutex> lock(mutex);
      ++handed;
    }
    // Notifies after `handed` moves, so workers waiting on a full window can claim more.
    changed.notify_all();
  }
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

int TriageCommand(const Args& args) {
  CommandLine line;
  int exitCode = kExitOk;
  if (!StartCommand("triage", args, {"-o", "--modules", "--symbols", "--jobs", "--rules"},
                    {"--json"}, kUsage, &line, &exitCode))
    return exitCode;
  if (line.positional.empty()) {
    ReportError("triage", "takes at least one INBOX (see qklog triage --help)");
    return kExitBadInput;
  }
  // Defaults to one job per processor. hardware_concurrency may report 0, hence the floor of 1.
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  if (line.Has("--jobs")) {
    const std::string value = line.Value("--jobs");
    // Allowing at most four digits keeps stoi from overflowing, and together with the check below
    // this leaves 1 to 9999. Leading zeros such as 0008 are accepted.
    if (value.empty() || value.size() > 4 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < 1) {
      ReportError("triage", "--jobs takes a number from 1 to 9999");
      return kExitBadInput;
    }
    jobs = static_cast<unsigned>(std::stoi(value));
  }
  std::vector<fs::path> modules;
  for (const std::string& folder : line.All("--modules")) modules.push_back(fs::u8path(folder));
  std::vector<fs::path> stores;
  for (const std::string& store : line.All("--symbols")) {
    // Every store is checked before any reading, so a bad one fails the command at once with exit
    // 2.
    std::string problem = symstore::CheckStore(fs::u8path(store), false);
    if (!problem.empty()) {
      ReportError(store, problem);
      return kExitBadInput;
    }
    stores.push_back(fs::u8path(store));
  }
  SignatureRules fileRules;
  if (line.Has("--rules")) {
    const std::string path = line.Value("--rules");
    std::string text, error;
    // ReadInputFile reports its own problem, and its status is returned unchanged.
    int status = ReadInputFile(path, kMaxRulesBytes, &text);
    if (status != kExitOk) return status;
    if (!fileRules.Load(text, &error)) {
      ReportError(path, "not a signature rules file: " + error);
      return kExitBadInput;
    }
  }
  // Binding the reference to fileRules holds up, since fileRules lives until the function returns,
  // after all reading is done.
  const SignatureRules& rules = line.Has("--rules") ? fileRules : SignatureRules::BuiltIn();
  const bool json = line.Has("--json");

  TriageSummary summary;
  summary.inboxes = line.positional;
  std::vector<fs::path> uploads = ListUploads(line.positional, &summary.problems);
  summary.uploads = uploads.size();
  // No more threads than uploads, and at least one even when there are none.
  jobs = static_cast<unsigned>(std::min<size_t>(jobs, std::max<size_t>(uploads.size(), 1)));
  // Problems from listing the inboxes come first in the JSON stream. In table mode they reach the
  // table through `summary`.
  for (const TriageProblem& problem : summary.problems)
    if (json) Print(ProblemJsonLine(problem.upload, problem.dump, problem.problem));

  uint64_t totalBytes = 0;
  std::vector<uint64_t> uploadBytes;
  uploadBytes.reserve(uploads.size());
  for (const fs::path& upload : uploads) {
    uploadBytes.push_back(UploadBytes(upload));
    totalBytes += uploadBytes.back();
  }
  // Set before the reading threads begin to allocate.
  KeepFreedBlocks();
  CrashGroups groups;
  {
    ProgressLine progress("triage", totalBytes, kLargeInboxBytes);
    uint64_t doneBytes = 0;
    // The callback runs only on this thread and in upload order, so groups, summary and doneBytes
    // need no lock.
    ReadUploads(uploads, modules, stores, rules, jobs, [&](size_t index, UploadCrashes&& crashes) {
      for (const CrashRecord& crash : crashes.crashes) {
        groups.Add(crash);
        if (json) Print(CrashJsonLine(crash));
      }
      for (TriageProblem& problem : crashes.problems) {
        if (json) Print(ProblemJsonLine(problem.upload, problem.dump, problem.problem));
        summary.problems.push_back(std::move(problem));
      }
      // Progress moves by each upload's size as measured before reading.
      doneBytes += uploadBytes[index];
      progress.Update(doneBytes);
    });
  }
  summary.crashes = groups.crashes();
  summary.groups = groups.Groups();
  if (!json) Print(RenderTriageTable(summary));
  if (line.Has("-o")) {
    std::string html = RenderTriagePage(summary);
    std::ofstream out(fs::u8path(line.Value("-o")), std::ios::binary);
    out.write(html.data(), static_cast<std::streamsize>(html.size()));
    out.close();
    if (!out) {
      ReportError(line.Value("-o"), "cannot write the page");
      return kExitBadInput;
    }
  }
  // Anything skipped outranks the result: the command exits 2 even when it found crashes and wrote
  // the table and the page.
  if (!summary.problems.empty()) {
    ReportError("triage", "skipped: " + std::to_string(summary.problems.size()) + " (listed " +
                              (json ? "as problem records)" : "above)"));
    return kExitBadInput;
  }
  // Exit 1 happens only when nothing was skipped and no crash was read.
  if (summary.crashes == 0) {
    ReportError("triage", "no dump found");
    return kExitNoMatch;
  }
  return kExitOk;
}
