// qklog log cat over a Log folder of eleven full archives and the live log
// (about 60 MB of UTF-16), against iconv -f UTF-16LE -t UTF-8 over the same
// files, both run as processes with their output thrown away, best of five.
// Also the reader alone, in this process, for the figure without process
// start and file reading.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_process.h"
#include "bench_support.h"
#include "readers/log/log_reader.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kRotationLimit = 5242880;

void PutUtf16(const std::u16string& text, std::string* out) {
  for (char16_t unit : text) {
    out->push_back(static_cast<char>(unit & 0xFF));
    out->push_back(static_cast<char>(unit >> 8));
  }
}

// One full archive as the engine leaves it: mark, banner, records (some with
// non-ASCII text or further lines) until the file passes the rotation limit.
std::string FullLog(int hour, uint64_t limit, unsigned* seed) {
  std::string bytes;
  PutUtf16(u"\uFEFF-------------------Your System-------------------\r\nProcessor:\tCPU\r\n"
           u"Memory:\t\tPhys(4095/16383 MB), PageFile(8191/32767 MB)\r\n"
           u"-------------------------------------------------\r\n\r\n",
           &bytes);
  int ms = 0;
  while (bytes.size() <= limit) {
    *seed = *seed * 1103515245u + 12345u;
    char header[64];
    ++ms;
    std::snprintf(header, sizeof header, "#2024-03-05 %02d:%02d:%02d.%03d#[%u]  ", hour, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000, 4000 + (*seed >> 16) % 4);
    std::u16string record(header, header + std::char_traits<char>::length(header));
    switch ((*seed >> 8) % 8) {
      case 0:
        record += u"QK_Log::GetDecodeMemSize[512.000000]MB caf\u00E9 \u65E5\u672C \U0001F600";
        break;
      case 1:
        record += u"Decoder opened\r\n  width 1920\r\n  height 1080";
        break;
      default:
        record += u"Render frame " + std::u16string(20 + (*seed >> 4) % 100, u'.') + u" done";
    }
    record += u"\r\n";
    PutUtf16(record, &bytes);
  }
  return bytes;
}

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / ("qklog-cat-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  std::vector<std::string> files;
  uint64_t total = 0;
  unsigned seed = 1;
  for (int i = 0; i <= 11; ++i) {
    char name[64];
    if (i < 11) {
      std::snprintf(name, sizeof name, "2024_03_05_%02d_59_59_Log.txt", i);
    } else {
      std::snprintf(name, sizeof name, "Log.txt");
    }
    // The live log is a quarter full.
    std::string bytes = FullLog(i, i < 11 ? kRotationLimit : kRotationLimit / 4, &seed);
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    files.push_back((folder / name).string());
    total += bytes.size();
  }

  std::printf("qklog log cat: 11 full archives and the live log, %.1f MB of UTF-16\n", total / 1e6);
  std::vector<std::string> iconv = {"iconv", "-f", "UTF-16LE", "-t", "UTF-8"};
  iconv.insert(iconv.end(), files.begin(), files.end());
  const std::vector<std::string> cat = {QKLOG_TOOL_PATH, "log", "cat", folder.string()};
  const std::vector<std::string> catJson = {QKLOG_TOOL_PATH, "log", "cat", "--json", folder.string()};
  double iconvSeconds = 1e300, catSeconds = 1e300, catJsonSeconds = 1e300;
  for (int round = 0; round < 5; ++round) {  // interleaved, so all see the same machine
    iconvSeconds = std::min(iconvSeconds, bench::RunQuietly(iconv));
    catSeconds = std::min(catSeconds, bench::RunQuietly(cat));
    catJsonSeconds = std::min(catJsonSeconds, bench::RunQuietly(catJson));
  }
  bench::PrintRate("iconv -f UTF-16LE -t UTF-8 (baseline)", total, iconvSeconds);
  bench::PrintRate("qklog log cat", total, catSeconds);
  bench::PrintRatio("qklog log cat / iconv", iconvSeconds / catSeconds, 0.5);
  bench::PrintRate("qklog log cat --json", total, catJsonSeconds);
  bench::PrintRatio("qklog log cat --json / log cat", catSeconds / catJsonSeconds, 0.5);

  // qklog report on the same folder, against log cat; and the page's size.
  const fs::path page = folder.string() + ".html";
  const std::vector<std::string> report = {QKLOG_TOOL_PATH, "report", "-o", page.string(), folder.string()};
  double reportSeconds = 1e300, catAgainSeconds = 1e300;
  for (int round = 0; round < 5; ++round) {
    reportSeconds = std::min(reportSeconds, bench::RunQuietly(report));
    catAgainSeconds = std::min(catAgainSeconds, bench::RunQuietly(cat));
  }
  bench::PrintRate("qklog report", total, reportSeconds);
  bench::PrintRatio("qklog report / qklog log cat", catAgainSeconds / reportSeconds, 0.5);
  std::printf("  report page: %llu bytes (goal: under 1 MB)\n",
              static_cast<unsigned long long>(fs::file_size(page)));
  fs::remove(page);

  // The reader alone, on the bytes in memory.
  std::string all;
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  uint64_t entries = 0;
  LogReader reader([&entries](const LogEntry&) { ++entries; });
  double readerSeconds = bench::Best(3, [&] {
    for (size_t at = 0; at < all.size(); at += 1 << 20) {
      reader.Feed(reinterpret_cast<const uint8_t*>(all.data()) + at, std::min<size_t>(1 << 20, all.size() - at));
    }
    reader.Finish();
  });
  bench::PrintRate("LogReader in memory (no output)", total, readerSeconds);
  std::printf("  entries per pass: %llu\n", static_cast<unsigned long long>(entries / 3));
  if (std::getenv("QKLOG_BENCH_KEEP") == nullptr) fs::remove_all(folder);
  return 0;
}
