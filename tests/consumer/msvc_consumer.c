/* A module built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc,
 * linked by lld-link against QK_Log.lib) that needs no C runtime: kernel32 and
 * QK_Log are all it links. It uses the C interface with paths outside the ANSI
 * code page and prints what it got, one result a line:
 *   data <digest of "abc">
 *   file <digest of <folder>\<Japanese name>.wmv, by GetFileMD5W>
 *   fileEx <digest of <folder>\<Cyrillic name>.wmv, by GetFileMD5ExW>
 *   xmp <packet length> <flags read back> <duration value read back>
 * and writes one record into <folder>\msvc.log. Usage: msvc_consumer <folder>.
 * The exit code is 0 when every call succeeded. */
#include "qk_log.h"
#include "qk_util.h"
#include "qk_xmp.h"

/* kernel32, declared here: no SDK headers are needed either. */
__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* data, unsigned long size,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) const unsigned short* __stdcall GetCommandLineW(void);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

/* The record has a float member: the MSVC ABI expects this symbol from the C runtime. */
int _fltused = 0;

/* Kept off the stack: large frames would need the runtime's stack probe. */
static QKWChar g_folder[1024];
static QKWChar g_path[1100];
static char g_packet[4096];
static char g_line[256];
static XmpMetadata g_meta;
static XmpMetadata g_back;

static int Length(const char* text) {
  int n = 0;
  while (text[n] != 0) ++n;
  return n;
}

static void Print(const char* label, const char* value) {
  int n = 0;
  for (int i = 0; label[i] != 0 && n < 200; ++i) g_line[n++] = label[i];
  g_line[n++] = ' ';
  for (int i = 0; value[i] != 0 && n < 250; ++i) g_line[n++] = value[i];
  g_line[n++] = '\n';
  unsigned long written = 0;
  WriteFile(GetStdHandle((unsigned long)-11), g_line, (unsigned long)n, &written, 0);
}

static const char* Decimal(long long value, char* text) {
  char digits[24];
  int n = 0;
  int negative = value < 0;
  unsigned long long magnitude = negative ? 0ull - (unsigned long long)value : (unsigned long long)value;
  do {
    digits[n++] = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  int at = 0;
  if (negative) text[at++] = '-';
  while (n > 0) text[at++] = digits[--n];
  text[at] = 0;
  return text;
}

/* The command line's one argument, without quotes. */
static int ReadFolder(void) {
  const unsigned short* line = GetCommandLineW();
  if (*line == '"') {
    ++line;
    while (*line != 0 && *line != '"') ++line;
    if (*line == '"') ++line;
  } else {
    while (*line != 0 && *line != ' ' && *line != '\t') ++line;
  }
  while (*line == ' ' || *line == '\t') ++line;
  int n = 0;
  for (; *line != 0 && n < 1000; ++line)
    if (*line != '"') g_folder[n++] = *line;
  while (n > 0 && (g_folder[n - 1] == ' ' || g_folder[n - 1] == '\\' || g_folder[n - 1] == '/')) --n;
  g_folder[n] = 0;
  return n;
}

/* g_path = g_folder + "\" + name. */
static const QKWChar* InFolder(const QKWChar* name) {
  int n = 0;
  while (g_folder[n] != 0) {
    g_path[n] = g_folder[n];
    ++n;
  }
  g_path[n++] = '\\';
  while (*name != 0) g_path[n++] = *name++;
  g_path[n] = 0;
  return g_path;
}

static unsigned int Run(void) {
  if (ReadFolder() == 0) return 10;

  char digest[33];
  if (GetDataMD5((const unsigned char*)"abc", 3, digest) != 1) return 11;
  Print("data", digest);
  if (GetFileMD5W(InFolder((const QKWChar*)L"\u6620\u50cf.wmv"), digest) != 1) return 12;
  Print("file", digest);
  const char* shared = GetFileMD5ExW(InFolder((const QKWChar*)L"\u0432\u0438\u0434\u0435\u043e.wmv"));
  if (shared == 0 || Length(shared) != 32) return 13;
  Print("fileEx", shared);

  g_meta.Duration.Value = 300;
  g_meta.Duration.ScaleNumerator = 1;
  g_meta.Duration.ScaleDenominator = 30;
  g_meta.VideoAlpha.Mode = XmpAlphaStraight;
  g_meta.VideoAlpha.PremultipliedColor.Mode = XmpColorRGB;
  g_meta.VideoAlpha.PremultipliedColor.Components[0].Integer = 255;
  int needed = QKXmpDump(&g_meta, 1, 0, 0);
  if (needed <= 0 || needed >= (int)sizeof g_packet) return 14;
  if (QKXmpDump(&g_meta, 1, g_packet, (int)sizeof g_packet) != needed) return 15;
  if (QKXmpLoad(g_packet, needed, &g_back) != 1) return 16;
  char a[24], b[24], c[24];
  Decimal(needed, a);
  Decimal(g_back.Flags, b);
  Decimal(g_back.Duration.Value, c);
  int at = 0;
  for (const char* p = a; *p; ++p) g_packet[at++] = *p;
  g_packet[at++] = ' ';
  for (const char* p = b; *p; ++p) g_packet[at++] = *p;
  g_packet[at++] = ' ';
  for (const char* p = c; *p; ++p) g_packet[at++] = *p;
  g_packet[at] = 0;
  Print("xmp", g_packet);

  void* log = LogFileCreate(InFolder((const QKWChar*)L"msvc.log"), 0, 0, 0);
  if (log == 0) return 17;
  LogFileLog(log, (const QKWChar*)L"from an MSVC-ABI module \u6620\u50cf");
  LogFileDestroy(log);
  return 0;
}

void start(void) { ExitProcess(Run()); }
