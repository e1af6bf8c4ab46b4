// Runs a fuzz target over saved inputs without libFuzzer, so that any native
// build (gcc included) replays the corpora under its own sanitizers. Each
// argument is a file or a folder of files; every input is handed over in a
// buffer of exactly its size, so a read past the end shows under ASan.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A fresh allocation of the exact size, not the vector's possibly larger
  // one. AddressSanitizer lets a block of size 0 be read, so an empty input
  // starts one past a block of one byte, where any read shows.
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.empty() ? 1 : bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  LLVMFuzzerTestOneInput(exact.get() + (bytes.empty() ? 1 : 0), bytes.size());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  size_t replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg(argv[i]);
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(arg)) {
      for (const auto& entry : std::filesystem::directory_iterator(arg))
        if (entry.is_regular_file()) files.push_back(entry.path());
    } else {
      files.push_back(arg);
    }
    for (const auto& file : files) {
      if (!RunFile(file)) return 1;
      ++replayed;
    }
  }
  std::printf("replay: %zu inputs\n", replayed);
  // An empty corpus proves nothing: a mistyped folder must not pass.
  return replayed > 0 ? 0 : 1;
}
