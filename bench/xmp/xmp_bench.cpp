// Measures InjectAsfXmp on a large file with a small tail (the walk costs one
// seek per object) and with tails of 64 MiB (held in memory) and 512 MiB
// (spooled), each against a plain sequential copy of the same number of bytes
// made in this run; the in-memory tail also against the same design written
// plainly (a fresh buffer of the whole tail, one read, one write); then packets per second for DumpXmpMetadata and
// LoadXmpMetadata, the latter next to a bare TinyXML parse of the same packet.
// Scratch files live in a folder of their own under the temporary folder and
// are deleted at the end.
#include <tinyxml.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "qk_xmp.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr uint64_t kMiB = 1u << 20;

double Seconds(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::random_device entropy;
    path_ = fs::temp_directory_path() / ("qklog-xmp-bench-" + std::to_string(entropy()));
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  std::string File(const char* name) const { return (path_ / name).string(); }

 private:
  fs::path path_;
};

void AppendHeader(std::FILE* file, uint8_t first, uint64_t size) {
  uint8_t header[24] = {first};
  for (int i = 0; i < 8; ++i) header[16 + i] = static_cast<uint8_t>(size >> (8 * i));
  std::fwrite(header, 1, sizeof header, file);
}

void AppendBytes(std::FILE* file, uint64_t count, uint8_t seed) {
  std::vector<uint8_t> chunk(kMiB);
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<uint8_t>(i * 31 + seed);
  for (uint64_t left = count; left > 0;) {
    size_t step = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
    std::fwrite(chunk.data(), 1, step, file);
    left -= step;
  }
}

// A header object, a data object of dataSize bytes (sparse where the file
// system allows) and a simple index object of tail bytes; the tail's bytes
// also go to tailCopy, the source of the plain copy.
void BuildAsf(const std::string& path, const std::string& tailCopy, uint64_t dataSize,
              uint64_t tail) {
  static const uint8_t kSimpleIndex[16] = {0x90, 0x08, 0x00, 0x33, 0xB1, 0xE5, 0xCF, 0x11,
                                           0x89, 0xF4, 0x00, 0xA0, 0xC9, 0x03, 0x49, 0xCB};
  std::FILE* file = std::fopen(path.c_str(), "wb");
  AppendHeader(file, 0x30, 5000);
  AppendBytes(file, 5000 - 24, 1);
  AppendHeader(file, 0x36, dataSize);
  std::fclose(file);
  fs::resize_file(path, 5000 + dataSize);  // no need to write gigabytes of payload

  for (const std::string& target : {path, tailCopy}) {
    std::FILE* out = std::fopen(target.c_str(), target == path ? "ab" : "wb");
    std::fwrite(kSimpleIndex, 1, 16, out);
    uint8_t size[8];
    for (int i = 0; i < 8; ++i) size[i] = static_cast<uint8_t>(tail >> (8 * i));
    std::fwrite(size, 1, 8, out);
    AppendBytes(out, tail - 24, 7);
    std::fclose(out);
  }
}

// The baseline: the same bytes read and written in 1 MiB steps.
double PlainCopy(const std::string& from, const std::string& to) {
  Clock::time_point start = Clock::now();
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  std::vector<uint8_t> chunk(kMiB);
  size_t got;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0) std::fwrite(chunk.data(), 1, got, out);
  std::fclose(in);
  std::fclose(out);
  return Seconds(start);
}

// The in-memory design written plainly, the in-memory tail's baseline: a fresh
// buffer of the whole tail, filled by one read and emptied by one write, so
// it pays the first touch of its pages as the injector does.
double PlainMemoryMove(const std::string& from, const std::string& to, uint64_t size) {
  Clock::time_point start = Clock::now();
  std::FILE* in = std::fopen(from.c_str(), "rb");
  std::FILE* out = std::fopen(to.c_str(), "wb");
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(size)]);
  const size_t got = std::fread(buffer.get(), 1, static_cast<size_t>(size), in);
  std::fwrite(buffer.get(), 1, got, out);
  std::fclose(in);
  std::fclose(out);
  return Seconds(start);
}

// What the first touch of a fresh buffer of size bytes costs: the in-memory
// path pays it on every call, the plain copy (one reused 1 MiB buffer) does not.
double FirstTouch(uint64_t size) {
  Clock::time_point start = Clock::now();
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[static_cast<size_t>(size)]);
  std::memset(buffer.get(), 1, static_cast<size_t>(size));
  volatile uint8_t keep = buffer[static_cast<size_t>(size) - 1];
  (void)keep;
  return Seconds(start);
}

// target: the least inject/baseline throughput ratio, where the baseline is
// the plain in-memory move when memoryBaseline, else the plain copy.
void MeasureInjection(const ScratchFolder& scratch, const char* title, uint64_t dataSize,
                      uint64_t tail, int rounds, double target, bool memoryBaseline,
                      const std::string& packet) {
  const std::string clip = scratch.File("clip.wmv");
  const std::string tailSource = scratch.File("tail.bin");
  const std::string tailCopy = scratch.File("tail.copy");
  double bestInject = 1e30, bestCopy = 1e30, bestMove = 1e30;
  bool ok = true;
  for (int round = 0; round < rounds; ++round) {
    BuildAsf(clip, tailSource, dataSize, tail);
    bestCopy = std::min(bestCopy, PlainCopy(tailSource, tailCopy));
    fs::remove(tailCopy);
    if (memoryBaseline) {
      bestMove = std::min(bestMove, PlainMemoryMove(tailSource, tailCopy, tail));
      fs::remove(tailCopy);
    }
    Clock::time_point start = Clock::now();
    ok = InjectAsfXmp(clip.c_str(), reinterpret_cast<const uint8_t*>(packet.data()),
                      packet.size(), 0) && ok;
    bestInject = std::min(bestInject, Seconds(start));
    fs::remove(clip);
    fs::remove(tailSource);
  }
  const double mb = static_cast<double>(tail) / 1e6;
  std::printf("%s\n", title);
  std::printf("  file %.1f MiB, tail %.3f MiB, %s\n",
              static_cast<double>(5000 + dataSize + tail) / kMiB, static_cast<double>(tail) / kMiB,
              ok ? "injected" : "INJECTION FAILED");
  std::printf("  InjectAsfXmp  %10.3f ms  %9.1f MB/s of tail moved\n", bestInject * 1e3,
              mb / bestInject);
  std::printf("  plain copy    %10.3f ms  %9.1f MB/s  (1 MiB buffer reused)\n", bestCopy * 1e3,
              mb / bestCopy);
  std::printf("  ratio inject/copy %.2f", bestCopy / bestInject);
  if (target > 0 && !memoryBaseline) std::printf("  (target at least %.2f)", target);
  std::printf("\n");
  if (memoryBaseline) {
    std::printf("  plain in-memory move %10.3f ms  %9.1f MB/s  (fresh buffer, one read, one write)\n",
                bestMove * 1e3, mb / bestMove);
    std::printf("  ratio inject/in-memory move %.2f  (target at least %.2f)\n", bestMove / bestInject,
                target);
  }
  if (tail <= 64 * kMiB && tail >= kMiB) {
    double touch = FirstTouch(tail);
    for (int round = 1; round < rounds; ++round) touch = std::min(touch, FirstTouch(tail));
    std::printf("  first touch of a fresh %.0f MiB buffer alone: %.3f ms (paid by every in-memory\n"
                "  move; the plain copy reuses one 1 MiB buffer)\n",
                static_cast<double>(tail) / kMiB, touch * 1e3);
  }
}

template <typename Work>
double PerSecond(Work work) {
  // Long enough to swamp the clock's grain, short enough for a quick run.
  uint64_t count = 0;
  Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 100; ++i) work();
    count += 100;
    elapsed = Seconds(start);
  } while (elapsed < 0.5);
  return static_cast<double>(count) / elapsed;
}

}  // namespace

int main() {
  XmpMetadata meta;
  meta.Duration.Value = 300;
  meta.Duration.ScaleNumerator = 1;
  meta.Duration.ScaleDenominator = 30;
  meta.VideoAlpha.Mode = XmpAlphaStraight;
  meta.VideoAlpha.PremultipliedColor.Mode = XmpColorRGB;
  meta.VideoAlpha.PremultipliedColor.Type = XmpColorTypeProcess;
  meta.VideoAlpha.PremultipliedColor.Components[0].Integer = 255;
  const std::string packet = DumpXmpMetadata(meta, 1);

  ScratchFolder scratch;
  MeasureInjection(scratch, "Large file, small tail (the walk skips the data object)", 2048 * kMiB,
                   64 * 1024, 5, 0, false, packet);
  MeasureInjection(scratch, "64 MiB tail, held in memory", kMiB, 64 * kMiB, 3, 0.9, true, packet);
  MeasureInjection(scratch, "512 MiB tail, spooled through the temporary file", kMiB, 512 * kMiB,
                   2, 0.45, false, packet);

  volatile size_t sink = 0;
  const double dumps = PerSecond([&] { sink = sink + DumpXmpMetadata(meta, 1).size(); });
  const double loads = PerSecond([&] {
    sink = sink + LoadXmpMetadata(packet.c_str(), static_cast<int>(packet.size())).Flags;
  });
  const double parses = PerSecond([&] {
    TiXmlDocument document;
    document.Parse(packet.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    sink = sink + (document.Error() ? 0 : 1);
  });
  std::printf("Packets (%zu bytes each)\n", packet.size());
  std::printf("  DumpXmpMetadata  %10.0f packets/s\n", dumps);
  std::printf("  LoadXmpMetadata  %10.0f packets/s\n", loads);
  std::printf("  bare TinyXML parse of the same text %10.0f packets/s; ratio load/parse %.2f\n",
              parses, loads / parses);
  return 0;
}
