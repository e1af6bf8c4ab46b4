#include "xml/xml_file.h"

#include <cstdio>

XmlFile::XmlFile(const wchar_t* path, const wchar_t* mode) {
  // The runtime may treat a null or empty path as an invalid parameter and
  // end the process: neither names a file anyway.
  if (path == nullptr || *path == L'\0' || _wfopen_s(&stream_, path, mode) != 0)
    stream_ = nullptr;
}

XmlFile::~XmlFile() { Close(); }

bool XmlFile::ReadAll(std::vector<char>* bytes) {
  bytes->clear();
  if (stream_ == nullptr) return false;
  char chunk[64 * 1024];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, stream_)) > 0)
    bytes->insert(bytes->end(), chunk, chunk + got);
  return ferror(stream_) == 0;
}

bool XmlFile::Rewind() {
  if (stream_ == nullptr) return false;
  clearerr(stream_);
  return fseek(stream_, 0, SEEK_SET) == 0;
}

bool XmlFile::Close() {
  if (stream_ == nullptr) return false;
  bool written = ferror(stream_) == 0;
  written = fflush(stream_) == 0 && written;
  written = fclose(stream_) == 0 && written;
  stream_ = nullptr;
  return written;
}
