#include "xml/xml_file.h"

#include <cstdio>

XmlFile::XmlFile(const wchar_t* path, const wchar_t* mode) {
  // The runtime may treat a null or empty path as an invalid parameter and
  // end the process: neither names a file anyway.
  if (path == nullptr || *path == L'\0' || _wfopen_s(&stream_, path, mode) != 0)
    stream_ = nullptr;
}

XmlFile::~XmlFile() { Close(); }

bool XmlFile::Close() {
  if (stream_ == nullptr) return false;
  bool written = ferror(stream_) == 0;
  written = fflush(stream_) == 0 && written;
  written = fclose(stream_) == 0 && written;
  stream_ = nullptr;
  return written;
}
