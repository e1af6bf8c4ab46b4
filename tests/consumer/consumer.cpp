// Uses the exported LogFile class through the import library.
#include <cstring>
#include <cwchar>

#include "qk_log.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  wchar_t path[1024];
  swprintf(path, 1024, L"%hs", argv[1]);
  // The library takes 16-bit units, so the cast relies on wchar_t being 16 bits wide.
  const auto* wide = reinterpret_cast<const unsigned short*>(path);
  {
    // The inner scope destroys log before the file is read back.
    LogFile log(wide);
    if (!log.IsOpen()) return 3;
    log.Log(reinterpret_cast<const unsigned short*>(L"from C++"));
  }
  QKWChar* text = ReadLogFileBuffer(wide);
  if (text == nullptr) return 4;
  // The match includes the "]  " before the text and the CRLF after it.
  bool found = wcsstr(reinterpret_cast<const wchar_t*>(text), L"]  from C++\r\n") != nullptr;
  ReleaseLogFileBuffer(text);
  return found ? 0 : 5;
}
