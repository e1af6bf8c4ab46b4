/*
 * Draws a one-line progress display on stderr and redraws it in place after a carriage return. It
 * is shown only when the total exceeds the threshold and stderr is a console. Update shows bytes
 * done, at most once per 250 ms. RunWithProgress instead runs the work while a second thread
 * redraws the elapsed seconds. Finish draws once more and ends the line only once; the destructor
 * calls it.
 */
#include "progress_line.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr std::chrono::milliseconds kRedrawInterval(250);
constexpr uint64_t kMiB = uint64_t{1} << 20;

}  // namespace

bool StandardErrorIsTerminal() {
#if defined(_WIN32)
  // NUL is a character device too: only a console answers GetConsoleMode.
  DWORD mode = 0;
  return _isatty(_fileno(stderr)) && GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode);
#else
  return isatty(STDERR_FILENO) == 1;
#endif
}

ProgressLine::ProgressLine(std::string label, uint64_t totalBytes, uint64_t thresholdBytes)
    : label_(std::move(label)),
      total_(totalBytes),
      shown_(totalBytes > thresholdBytes && StandardErrorIsTerminal()),
      started_(std::chrono::steady_clock::now()) {}

ProgressLine::~ProgressLine() { Finish(); }

void ProgressLine::Update(uint64_t doneBytes) {
  if (!shown_ || finished_) return;
  // Counts past the total are clamped, so the percentage never exceeds 100.
  done_ = doneBytes < total_ ? doneBytes : total_;
  DrawDone(false);
}

void ProgressLine::DrawDone(bool always) {
  auto now = std::chrono::steady_clock::now();
  // The first draw always happens, because width_ is still 0.
  if (!always && width_ != 0 && now - drawn_ < kRedrawInterval) return;
  drawn_ = now;
  // A total of 0 shows as 100%.
  unsigned percent = total_ == 0 ? 100 : static_cast<unsigned>(done_ * 100 / total_);
  Draw(std::to_string(done_ / kMiB) + " of " + std::to_string(total_ / kMiB) + " MiB (" +
       std::to_string(percent) + "%)");
}

void ProgressLine::DrawElapsed() {
  auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started_);
  Draw(std::to_string(total_ / kMiB) + " MiB, " + std::to_string(seconds.count()) + " s");
}

void ProgressLine::Draw(const std::string& figures) {
  std::string text = label_ + ": " + figures;
  size_t width = text.size();
  // The text is padded with spaces to cover a longer previous text. A 28-character text after a
  // 30-character one gets two spaces.
  if (width < width_) text.append(width_ - width, ' ');
  width_ = width;
  std::fprintf(stderr, "\r%s", text.c_str());
  std::fflush(stderr);
}

void ProgressLine::Finish() {
  if (!shown_ || finished_) return;
  // A line started by RunWithProgress ends with its elapsed time rather than a byte count.
  if (timed_) {
    DrawElapsed();
  } else {
    DrawDone(true);
  }
  finished_ = true;
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

void RunWithProgress(ProgressLine* line, const std::function<void()>& work) {
  if (line == nullptr || !line->Shown()) {
    work();
    return;
  }
  line->timed_ = true;
  line->DrawElapsed();
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;
  // wait_for returns false on each 250 ms timeout while `done` is false, and each timeout triggers
  // a redraw. The drawer is joined before Finish, so only one thread draws at a time.
  std::thread drawer([&] {
    std::unique_lock<std::mutex> lock(mutex);
    while (!changed.wait_for(lock, kRedrawInterval, [&] { return done; })) line->DrawElapsed();
  });
  work();
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_one();
  drawer.join();
  line->Finish();
}
