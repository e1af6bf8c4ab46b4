/*
 * Writes each record as a UTF-16 line with a time and thread header, flushing once per record, all
 * under one mutex. Log calls Rotate with that mutex held once the file passes 5 MiB, and Rotate
 * copies the whole file into a numbered archive before reopening the log empty.
 */
#include "stdio_logger.h"

#include <windows.h>

#include <cwchar>
#include <vector>

StdioLogger::StdioLogger(const std::wstring& path) : path_(path) {
  file_ = _wfopen(path.c_str(), L"a+b");
  if (file_ != nullptr) fwrite("\xFF\xFE", 1, 2, file_);
}

StdioLogger::~StdioLogger() {
  if (file_ != nullptr) fclose(file_);
}

void StdioLogger::Log(const wchar_t* text) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (file_ == nullptr) return;
  SYSTEMTIME t;
  GetLocalTime(&t);
  wchar_t header[128];
  int n = _snwprintf(header, 128, L"#%04d-%02d-%02d %02d:%02d:%02d.%03d#[%d]  ", t.wYear, t.wMonth,
                     t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds,
                     static_cast<int>(GetCurrentThreadId()));
  size_t length = wcslen(text);
  // Messages longer than 2048 units are cut, not wrapped.
  if (length > 2048) length = 2048;
  fwrite(header, 2, static_cast<size_t>(n), file_);
  fwrite(text, 2, length, file_);
  fwrite(L"\r\n", 2, 2, file_);
  fflush(file_);
  if (_ftelli64(file_) > 5242880) Rotate();
}

void StdioLogger::Rotate() {
  // The counter advances even when the archive cannot be opened, so a later try uses the next
  // number.
  std::wstring archive = path_ + L"." + std::to_wstring(archives_++);
  FILE* out = _wfopen(archive.c_str(), L"wb");
  if (out == nullptr) return;
  _fseeki64(file_, 0, SEEK_SET);
  std::vector<char> chunk(1 << 20);
  size_t got;
  while ((got = fread(chunk.data(), 1, chunk.size(), file_)) > 0) fwrite(chunk.data(), 1, got, out);
  fclose(out);
  fclose(file_);
  // "wb+" truncates the live log, so it starts again from zero bytes.
  file_ = _wfopen(path_.c_str(), L"wb+");
  if (file_ != nullptr) fwrite("\xFF\xFE", 1, 2, file_);
}
