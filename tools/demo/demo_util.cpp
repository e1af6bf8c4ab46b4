// MD5 digests of a buffer and of files, and Base64 both ways.
#include <windows.h>

#include <cstdio>
#include <string>

#include "demo.h"
#include "qk_util.h"

namespace {

std::string Ansi(const std::wstring& text) {
  // With a length of -1, the count includes the terminator. For "ab" it returns 3, and the resize
  // below trims the string to 2 characters.
  int bytes = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string ansi(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), bytes, nullptr, nullptr);
  ansi.resize(static_cast<size_t>(bytes - 1));
  return ansi;
}

}  // namespace

void RunUtilDemo(const DemoContext& ctx) {
  Section("MD5 digests");
  // Room for a 32-character MD5 digest in hex and its terminator.
  char digest[33];
  GetDataMD5(reinterpret_cast<const unsigned char*>("abc"), 3, digest);
  printf("GetDataMD5(\"abc\")         = %s\n", digest);

  // GetFileMD5 takes a char path, so the wide path goes through the ANSI code page; characters
  // outside it cannot be kept.
  std::string dll = Ansi(ctx.folder + L"\\QK_Log.dll");
  int ok = GetFileMD5(dll.c_str(), digest);
  printf("GetFileMD5(QK_Log.dll)    = %d, %s\n", ok, ok ? digest : "(no digest)");
  printf("GetFileMD5Ex(QK_Log.dll)  = \"%s\"\n", GetFileMD5Ex(dll.c_str()));
  std::string missing = Ansi(ctx.folder + L"\\no-such-file.bin");
  printf("GetFileMD5Ex(missing)     = \"%s\" (empty: no digest)\n", GetFileMD5Ex(missing.c_str()));

  Section("Base64");
  const unsigned char bytes[] = {'Q', 'K', 0x00, 0xFF, 0x10, 'L', 'o', 'g'};
  // 8 bytes make three 3-byte groups, each written as 4 characters: 12 characters and a
  // terminator, well within 32.
  char text[32];
  int chars = QKBase64Encode(text, bytes, sizeof bytes);
  printf("QKBase64Encode(8 bytes)   = %d, \"%s\"\n", chars, text);
  // The decoded bytes are printed by count, not as a string, because they include 0x00.
  unsigned char back[32];
  int n = QKBase64Decode(back, text, -1);
  printf("QKBase64Decode(-1)        = %d:", n);
  for (int i = 0; i < n; ++i) printf(" %02x", back[i]);
  printf("\n");
  n = QKBase64Decode(back, "YWJjZA==", 4);
  printf("QKBase64Decode(\"YWJjZA==\", 4) = %d, \"%.*s\"\n", n, n, reinterpret_cast<char*>(back));
  n = QKBase64Decode(back, "YWI", -1);
  printf("QKBase64Decode(\"YWI\", -1)    = %d (unpadded text is completed with NULs)\n", n);
}
