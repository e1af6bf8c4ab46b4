/* A module built for the MSVC ABI (clang --target=x86_64-pc-windows-msvc,
 * linked by lld-link against QK_Log.lib) that needs no C runtime: kernel32 and
 * QK_Log are all it links. It uses the C interface with paths outside the ANSI
 * code page and prints what it got, one result a line:
 *   data <digest of "abc">
 *   file <digest of <folder>\<Japanese name>.wmv, by GetFileMD5W>
 *   fileEx <digest of <folder>\<Cyrillic name>.wmv, by GetFileMD5ExW>
 *   xmp <packet length> <flags read back> <duration value read back>
 *   xml <children of the root> <children saved>
 * and writes one record into <folder>\msvc.log. Through the XML C interface
 * it loads <folder>\<Japanese name>.xml, whose element names are not ASCII,
 * queries it, and saves a document built from what it read (names, values
 * and attributes, each passed back as the queries gave it) to
 * <folder>\<Japanese name 2>.xml. Usage: msvc_consumer <folder>.
 * The exit code is 0 when every call succeeded. */
#include "qk_log.h"
#include "qk_util.h"
#include "qk_xml.h"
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
static QKWChar g_text[QK_XML_TEXT_UNITS];
static QKWChar g_names[4][64];
static QKWChar g_values[4][64];
static QKWChar g_numbers[4][8];
static int g_numbered[4];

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

static int Same(const QKWChar* a, const QKWChar* b) {
  while (*a != 0 && *a == *b) ++a, ++b;
  return *a == *b;
}

/* Loads, queries, builds from what it read, saves and reads the save back.
 * Names and values that are not ASCII are only ever passed back as the
 * queries gave them, so what is saved holds the bytes that were loaded
 * whatever text conversion the library applies between them. */
static unsigned int Xml(void) {
  QKXmlParse* parse = QKXmlParseNew();
  if (parse == 0) return 30;
  if (QKXmlParseLoad(parse, InFolder((const QKWChar*)L"\u6620\u50cf.xml")) != 1) return 31;
  void** root = QKXmlParseGetNode(parse, 0, (const QKWChar*)L"clips", 9);
  if (root == 0 || QKXmlParseGetNamedNodeCount(parse, root, 0) != 5) return 32;

  /* The four elements by position ("*" skips the comment), each found again
   * by the name it reports. */
  for (int i = 0; i < 4; ++i) {
    void** child = QKXmlParseGetNode(parse, root, (const QKWChar*)L"*", i);
    if (child == 0) return 33;
    if (QKXmlParseGetNodeName(parse, child, g_names[i], 64) != 1) return 34;
    if (QKXmlParseGetNodeValue(parse, child, g_values[i], 64) != 1) return 35;
    g_numbered[i] = QKXmlParseGetAttributeValue(parse, child, (const QKWChar*)L"n", g_numbers[i], 8);
    if (QKXmlParseGetNode(parse, root, g_names[i], 0) == 0) return 36;
  }
  /* Two elements share the first name; the second of them is the second child. */
  if (QKXmlParseGetNamedNodeCount(parse, root, g_names[0]) != 2 || !Same(g_names[0], g_names[1]) ||
      QKXmlParseGetNode(parse, root, g_names[0], 1) != QKXmlParseGetNode(parse, root, (const QKWChar*)L"*", 1))
    return 37;
  if (Same(g_names[0], g_names[2]) || !g_numbered[0] || !g_numbered[2] || g_numbered[3]) return 38;
  /* The ASCII parts are known exactly. */
  if (QKXmlParseGetElementValue(parse, root, (const QKWChar*)L"plain", g_text, QK_XML_TEXT_UNITS) != 1 ||
      !Same(g_text, (const QKWChar*)L"ascii") || !Same(g_numbers[1], (const QKWChar*)L"2") ||
      !Same(g_values[2], (const QKWChar*)L"plain"))
    return 39;
  void** plain = QKXmlParseGetNode(parse, root, (const QKWChar*)L"plain", 0);
  if (QKXmlParseGetAttributeCount(parse, plain) != 1 ||
      QKXmlParseGetAttributeValueAt(parse, plain, 0, g_text, 2) != 1 || !Same(g_text, (const QKWChar*)L"b") ||
      QKXmlParseGetAttributeValueAt(parse, plain, 1, g_text, 2) != 0)
    return 40;
  /* A room of 3 units takes two and the terminator. */
  if (QKXmlParseGetNodeName(parse, plain, g_text, 3) != 1 || !Same(g_text, (const QKWChar*)L"pl")) return 41;
  const QKWChar* shared = QKXmlParseGetNodeValueShared(parse, plain);
  if (shared == 0 || !Same(shared, (const QKWChar*)L"plain")) return 42;
  QKXmlParseDestroy(parse);

  QKXmlCreate* create = QKXmlCreateNew();
  if (create == 0) return 43;
  void** copy = QKXmlCreateAddElementNode(create, 0, (const QKWChar*)L"copy");
  if (copy == 0) return 44;
  for (int i = 0; i < 4; ++i) {
    void** element = QKXmlCreateAddElementNode(create, copy, g_names[i]);
    if (element == 0) return 45;
    if (g_numbered[i] && QKXmlCreateAddAttributeValue(create, element, (const QKWChar*)L"n", g_numbers[i]) != 1)
      return 46;
    if (QKXmlCreateAddElementValue(create, element, g_values[i]) != 1) return 47;
  }
  if (QKXmlCreateAddCommentNode(create, copy, (const QKWChar*)L"from C") != 1) return 48;
  const QKWChar* saved = InFolder((const QKWChar*)L"\u4fdd\u5b58.xml");
  if (QKXmlCreateSaveXml(create, saved) != 1) return 49;
  QKXmlCreateDestroy(create);

  /* Read back: the same names find the same elements. */
  QKXmlParse* again = QKXmlParseNew();
  if (again == 0 || QKXmlParseLoad(again, saved) != 1) return 50;
  void** top = QKXmlParseGetNode(again, 0, (const QKWChar*)L"copy", 0);
  const int children = QKXmlParseGetNamedNodeCount(again, top, 0);
  if (QKXmlParseGetNamedNodeCount(again, top, g_names[0]) != 2 ||
      QKXmlParseGetNamedNodeCount(again, top, g_names[2]) != 1)
    return 51;
  QKXmlParseDestroy(again);

  char a[24], b[24];
  Decimal(5, a);
  Decimal(children, b);
  int at = 0;
  for (const char* p = a; *p; ++p) g_packet[at++] = *p;
  g_packet[at++] = ' ';
  for (const char* p = b; *p; ++p) g_packet[at++] = *p;
  g_packet[at] = 0;
  Print("xml", g_packet);
  return 0;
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

  unsigned int xml = Xml();
  if (xml != 0) return xml;

  void* log = LogFileCreate(InFolder((const QKWChar*)L"msvc.log"), 0, 0, 0);
  if (log == 0) return 17;
  LogFileLog(log, (const QKWChar*)L"from an MSVC-ABI module \u6620\u50cf");
  LogFileDestroy(log);
  return 0;
}

void start(void) { ExitProcess(Run()); }
