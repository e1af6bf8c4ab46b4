/*
 * Computes a file's MD5 by reading it in 2 MiB chunks through CMD5Checksum. After each chunk it
 * reports the running byte count to the optional progress line.
 */
#include "file_digest.h"

#include <cstdio>
#include <memory>

#include "util/md5_checksum.h"

bool FileMd5(const std::string& path, std::string* digest, ProgressLine* progress) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) return false;
  CMD5Checksum md5;
  // 1 << 21 bytes (2 MiB) on the heap. A chunk never exceeds that, so the uint32_t cast below
  // cannot overflow.
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[1 << 21]);
  size_t got;
  uint64_t done = 0;
  while ((got = std::fread(buffer.get(), 1, 1 << 21, file.get())) > 0) {
    md5.Update(buffer.get(), static_cast<uint32_t>(got));
    done += got;
    if (progress != nullptr) progress->Update(done);
  }
  // A read error returns false even after partial progress, and `digest` is left unchanged.
  if (std::ferror(file.get())) return false;
  char text[CMD5Checksum::kTextBytes];
  md5.FinalText(text);
  *digest = text;
  return true;
}
