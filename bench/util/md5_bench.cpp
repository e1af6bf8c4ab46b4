// GetDataMD5 against OpenSSL's MD5 over the same buffer, rounds alternating.
#include <openssl/evp.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "bench_support.h"
#include "qk_util.h"

int main() {
  constexpr size_t kBytes = 4u << 20;
  constexpr int kRounds = 60;
  std::vector<unsigned char> data(kBytes);
  std::mt19937 random(1);
  for (auto& b : data) b = static_cast<unsigned char>(random());

  char ours[33] = "";
  // EVP_Digest writes the binary digest here; EVP_MAX_MD_SIZE is large enough for any digest.
  unsigned char theirs[EVP_MAX_MD_SIZE];
  unsigned int theirLength = 0;
  double oursBest = 1e300, theirsBest = 1e300;
  // Both run on the same buffer within each round, keeping the fastest of 60 times.
  for (int round = 0; round < kRounds; ++round) {
    theirsBest = std::min(theirsBest, bench::Seconds([&] {
      EVP_Digest(data.data(), data.size(), theirs, &theirLength, EVP_md5(), nullptr);
    }));
    oursBest = std::min(oursBest, bench::Seconds([&] {
      GetDataMD5(data.data(), static_cast<unsigned>(data.size()), ours);
    }));
  }
  char theirText[33];
  // Turns the 16 bytes into 32 lowercase hex digits for strcmp with GetDataMD5's text; each pair's
  // terminator is overwritten by the next pair, and only the last one remains.
  for (int i = 0; i < 16; ++i) snprintf(theirText + 2 * i, 3, "%02x", theirs[i]);
  printf("MD5 of %zu MiB in memory, best of %d rounds\n", kBytes >> 20, kRounds);
  bench::PrintRate("OpenSSL MD5 (EVP_Digest)", kBytes, theirsBest);
  bench::PrintRate("GetDataMD5", kBytes, oursBest);
  // A value above 1 means GetDataMD5 beat OpenSSL's best time.
  bench::PrintRatio("GetDataMD5 / OpenSSL", theirsBest / oursBest, 0.9);
  printf("  digests %s\n", strcmp(ours, theirText) == 0 ? "agree" : "DIFFER");
  return strcmp(ours, theirText) == 0 ? 0 : 1;
}
