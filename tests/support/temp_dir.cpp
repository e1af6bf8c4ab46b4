/*
 * Gives each TempDir a new, uniquely named folder under the system temporary directory and removes
 * it with its contents on destruction, alongside helpers that read a whole file as bytes and write
 * bytes or text over a file.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <random>
#include <stdexcept>

namespace qktest {

namespace fs = std::filesystem;

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device entropy;
  fs::path base = fs::temp_directory_path();
  // A name joins a random number with a counter shared by every TempDir, and an existing name only
  // makes create_directory return false; after 100 such refusals construction throws.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("qklog-test-" + std::to_string(entropy()) + "-" +
                                 std::to_string(counter++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code error;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  fs::remove_all(path_, error);
}

std::vector<unsigned char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  // Binary mode and istreambuf_iterator keep every byte, line ends included; a file that cannot be
  // opened gives an empty vector.
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const fs::path& file, const std::string& text) {
  WriteBytes(file, std::vector<unsigned char>(text.begin(), text.end()));
}

}  // namespace qktest
