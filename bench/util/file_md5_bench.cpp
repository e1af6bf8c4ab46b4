// GetFileMD5 over a 1 GiB file against GetDataMD5 over the same bytes held in
// memory, rounds alternating. The file lies in the user's temporary folder and
// is deleted at the end.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "bench_support.h"
#include "qk_util.h"

namespace {

constexpr size_t kBytes = size_t{1} << 30;

// Deletes the scratch file however the program leaves main.
struct ScratchFile {
  std::wstring path;
  ~ScratchFile() {
    // The path stays empty until main names the file; a failed WriteAll leaves a partial file, and
    // this still removes it.
    if (!path.empty()) DeleteFileW(path.c_str());
  }
};

// Creates or truncates the file with no sharing and writes it in pieces, stopping at the first
// failed or short write.
bool WriteAll(const std::wstring& path, const unsigned char* data, size_t size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (size_t at = 0; ok && at < size;) {
    // WriteFile takes a 32-bit count, so 1 GiB goes as 16 pieces of 64 MiB.
    DWORD piece = static_cast<DWORD>(std::min<size_t>(size - at, 64u << 20));
    DWORD written = 0;
    ok = WriteFile(file, data + at, piece, &written, nullptr) && written == piece;
    at += piece;
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

int main() {
  constexpr int kRounds = 3;
  std::unique_ptr<unsigned char[]> data(new unsigned char[kBytes]);
  std::mt19937_64 random(1);
  // Fills 8 bytes per draw; kBytes is a multiple of 8, so no partial word is left.
  for (size_t i = 0; i < kBytes; i += 8) {
    unsigned long long word = random();
    memcpy(data.get() + i, &word, 8);
  }

  wchar_t folder[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  // GetTempPathW returns zero on failure and the size it needs when the buffer is too small, so a
  // result over MAX_PATH means there is no usable folder.
  if (length == 0 || length > MAX_PATH) return 2;
  ScratchFile scratch;
  scratch.path = std::wstring(folder) + L"qklog-md5-bench-" +
                 std::to_wstring(GetCurrentProcessId()) + L".bin";
  if (!WriteAll(scratch.path, data.get(), kBytes)) {
    printf("cannot write the scratch file\n");
    return 2;
  }
  char ansiPath[MAX_PATH * 4];
  // GetFileMD5 takes an 8-bit path, so the name is converted through the ANSI code page.
  WideCharToMultiByte(CP_ACP, 0, scratch.path.c_str(), -1, ansiPath, sizeof ansiPath, nullptr,
                      nullptr);

  char fromFile[33] = "", fromMemory[33] = "";
  int fileResult = 0;
  double fileBest = 1e300, memoryBest = 1e300;
  for (int round = 0; round < kRounds; ++round) {
    memoryBest = std::min(memoryBest, bench::Seconds([&] {
      GetDataMD5(data.get(), static_cast<unsigned>(kBytes), fromMemory);
    }));
    fileBest = std::min(fileBest, bench::Seconds([&] {
      fileResult = GetFileMD5(ansiPath, fromFile);
    }));
  }
  // Agreement needs GetFileMD5 to return 1 and both digest texts to match.
  bool agree = fileResult == 1 && strcmp(fromFile, fromMemory) == 0;
  printf("MD5 of 1 GiB, best of %d rounds\n", kRounds);
  bench::PrintRate("GetDataMD5 (bytes in memory)", kBytes, memoryBest);
  bench::PrintRate("GetFileMD5 (file, 2 MiB reads)", kBytes, fileBest);
  // Memory time over file time; a value of 1.0 would mean reading the file adds nothing.
  bench::PrintRatio("GetFileMD5 / GetDataMD5", memoryBest / fileBest, 0.9);
  printf("  digests %s\n", agree ? "agree" : "DIFFER");
  return agree ? 0 : 1;
}
