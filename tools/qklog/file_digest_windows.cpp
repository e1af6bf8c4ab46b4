#include "file_digest.h"

#include <filesystem>

#include "qk_util.h"

bool FileMd5(const std::string& path, std::string* digest, ProgressLine* progress) {
  char text[33] = {};
  int digested = 0;
  // The path is UTF-8: the wide export opens it whatever the ANSI code page.
  const std::wstring wide = std::filesystem::u8path(path).wstring();
  // The export reads the file in one call: the line can show only the time.
  RunWithProgress(progress, [&] { digested = GetFileMD5W(reinterpret_cast<const QKWChar*>(wide.c_str()), text); });
  if (digested != 1) return false;
  *digest = text;
  return true;
}
