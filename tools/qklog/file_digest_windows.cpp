#include "file_digest.h"

#include "qk_util.h"

bool FileMd5(const std::string& path, std::string* digest) {
  char text[33] = {};
  if (GetFileMD5(path.c_str(), text) != 1) return false;
  *digest = text;
  return true;
}
