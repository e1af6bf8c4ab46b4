// The file opener of the XML classes: a runtime stream opened by UTF-16 path
// with _wfopen_s (the path reaches the file system as UTF-16, whatever the
// ANSI code page), closed when the object goes.
#pragma once

#include <cstdio>

class XmlFile {
 public:
  // mode as for _wfopen_s: L"w" (text mode, LF written as
  // CR LF) to save. A null or empty path opens nothing.
  XmlFile(const wchar_t* path, const wchar_t* mode);
  ~XmlFile();
  XmlFile(const XmlFile&) = delete;
  XmlFile& operator=(const XmlFile&) = delete;

  FILE* get() const { return stream_; }

  // Flushes and closes; false when anything written did not reach the file.
  bool Close();

 private:
  FILE* stream_ = nullptr;
};
