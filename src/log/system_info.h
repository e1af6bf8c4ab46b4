// The system information banner and the memory status line: what the system
// reports, gathered and written piece by piece (texts in system_info_text.h),
// each piece as soon as it is ready.
#pragma once

// Where the pieces go: each text as it is, no record header added. The log
// engine is one; it notes a failed write itself.
class BannerSink {
 public:
  virtual void WriteText(const wchar_t* text) = 0;

 protected:
  virtual ~BannerSink() = default;
};

// The whole banner, header to footer.
void WriteSystemInfo(BannerSink& out);
// The memory status line alone (also a banner piece).
void WriteMemoryStatus(BannerSink& out);
