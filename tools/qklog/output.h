// Standard output for text qklog prints: binary (no CR added on Windows),
// fully buffered, flushed at exit and when asked.
#pragma once

#include <cstddef>
#include <string>

void PrepareOutput();
void Print(const std::string& text);
void PrintBytes(const void* data, size_t size);
void FlushOutput();
// For binary input read from standard input (base64 -d, md5 -).
void PrepareBinaryInput();
