/* Uses the C interface through the import library; prints the record it read back. */
#include <stdio.h>
#include <wchar.h>

#include "qk_log.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  wchar_t path[1024];
  swprintf(path, 1024, L"%hs", argv[1]);
  void* log = LogFileCreate((const QKWChar*)path, 0, 0, 0);
  if (log == NULL) return 3;
  LogFileLog(log, (const QKWChar*)L"from C");
  LogFileDestroy(log);
  QKWChar* text = ReadLogFileBuffer((const QKWChar*)path);
  if (text == NULL) return 4;
  int found = wcsstr((const wchar_t*)text, L"]  from C\r\n") != NULL;
  ReleaseLogFileBuffer(text);
  return found ? 0 : 5;
}
