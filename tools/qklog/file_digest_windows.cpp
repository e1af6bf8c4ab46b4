#include "file_digest.h"

#include "qk_util.h"

bool FileMd5(const std::string& path, std::string* digest, ProgressLine* progress) {
  char text[33] = {};
  int digested = 0;
  // The export reads the file in one call: the line can show only the time.
  RunWithProgress(progress, [&] { digested = GetFileMD5(path.c_str(), text); });
  if (digested != 1) return false;
  *digest = text;
  return true;
}
