// Linked in front of the fault host's code in its second version only: the
// same functions then lie at other addresses, as they do in a later build.
#include <cstdint>

extern "C" __attribute__((noinline, used)) uint64_t LaterBuildPadding(uint64_t value) {
  // Enough distinct code to move what follows by a few hundred bytes.
  for (int i = 0; i < 7; ++i) {
    value = value * 6364136223846793005ull + 1442695040888963407ull;
    value ^= value >> 33;
    value = value * 0xff51afd7ed558ccdull;
    value ^= value >> 29;
    value += static_cast<uint64_t>(i) * 0x9e3779b97f4a7c15ull;
  }
  return value;
}
