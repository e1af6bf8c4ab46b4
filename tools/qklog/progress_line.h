// A progress line on standard error for long work, e.g.
//   "\rmd5: 312 of 1024 MiB (30%)"
// redrawn at most four times a second and ended with a line end when the work
// is done. It shows only when standard error is a terminal (a console under
// Windows) and the work is larger than a threshold: through pipes and files
// the output stays byte for byte what it is without it.
//
// Work that counts its bytes calls Update; work done inside one call that
// tells nothing on the way (a library export) runs through RunWithProgress,
// which shows the time taken so far instead. Not thread-safe: one thread
// draws at a time (RunWithProgress draws from its own thread while the work
// runs).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// The size from which md5 and xmp inject show their progress.
constexpr uint64_t kLongFileBytes = uint64_t{256} << 20;

// Whether standard error is a terminal a person watches.
bool StandardErrorIsTerminal();

class ProgressLine {
 public:
  // `label` leads the line ("md5"); `totalBytes` is the work's size. Shown
  // when totalBytes > thresholdBytes and standard error is a terminal.
  ProgressLine(std::string label, uint64_t totalBytes, uint64_t thresholdBytes);
  ~ProgressLine();  // Finish
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  bool Shown() const { return shown_; }
  // `doneBytes` of the total are done.
  void Update(uint64_t doneBytes);
  // Ends the line (as far as the work got) with a line end; later calls do nothing.
  void Finish();

 private:
  friend void RunWithProgress(ProgressLine* line, const std::function<void()>& work);
  void Draw(const std::string& figures);
  void DrawDone(bool always);
  void DrawElapsed();

  std::string label_;
  uint64_t total_;
  uint64_t done_ = 0;
  bool shown_;
  bool timed_ = false;  // the figures are the time taken, not the bytes done
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point drawn_;
  size_t width_ = 0;  // of the last line drawn, to blank a shorter one
};

// Runs `work` and, while it runs, shows the line with the time taken so far;
// the line is finished when the work returns. Without a shown line (or with
// none) it just runs `work`.
void RunWithProgress(ProgressLine* line, const std::function<void()>& work);
