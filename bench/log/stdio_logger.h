// The baseline: a plain C stdio logger doing the log engine's file work the
// obvious way (header formatted with swprintf, three writes and one flush per
// record, "a+b", rotation past 5 MiB by copying into an archive).
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class StdioLogger {
 public:
  explicit StdioLogger(const std::wstring& path);
  ~StdioLogger();
  void Log(const wchar_t* text);

 private:
  void Rotate();

  std::wstring path_;
  FILE* file_ = nullptr;
  std::mutex mutex_;
  int archives_ = 0;
};
