/*
 * Sets up stdout once, before any output: binary mode on Windows and a 64 KiB full buffer. Print
 * and PrintBytes then fill that buffer until it is full or FlushOutput is called.
 */
#include "output.h"

#include <cstdio>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

void PrepareOutput() {
#if defined(_WIN32)
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  // The buffer is static so it outlives every write through stdout; setvbuf must run before
  // anything is printed.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
}

void PrepareBinaryInput() {
#if defined(_WIN32)
  _setmode(_fileno(stdin), _O_BINARY);
#endif
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

void PrintBytes(const void* data, size_t size) { std::fwrite(data, 1, size, stdout); }

void FlushOutput() { std::fflush(stdout); }
