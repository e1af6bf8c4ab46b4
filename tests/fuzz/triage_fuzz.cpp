// libFuzzer target: what qklog triage reads from uploads that users send.
// The input is a zip file: it is opened as an upload and every entry read in
// pieces, as triage reads dumps and logs; a path that climbs out must have
// refused the whole zip. The same bytes are also a function name to
// normalise, a banner to read machine facts from, and a list of frames to
// sign. Every signature must be made of the frames it was given.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "readers/triage/crash_record.h"
#include "readers/triage/crash_signature.h"
#include "readers/triage/function_name.h"
#include "readers/triage/upload.h"

namespace {

void ReadAsZip(const uint8_t* data, size_t size) {
  static const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("triage_fuzz_" + std::to_string(getpid()) + ".zip");
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string problem;
  std::unique_ptr<Upload> upload = OpenUpload(file, &problem);
  if (!upload) {
    FUZZ_CHECK(!problem.empty());
    return;
  }
  for (size_t i = 0; i < upload->entries().size(); ++i) {
    FUZZ_CHECK(IsSafeUploadPath(upload->entries()[i].path));
    uint64_t total = 0;
    std::string error;
    bool whole = upload->Read(i, 1 << 20, [&total](const uint8_t*, size_t piece) { total += piece; }, &error);
    FUZZ_CHECK(total <= (1 << 20));
    FUZZ_CHECK(whole || !error.empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ReadAsZip(data, size);
  std::string text(reinterpret_cast<const char*>(data), size);

  std::string name = NormaliseFunctionName(text);
  // The normaliser's stand-in for anonymous namespaces never leaks out.
  FUZZ_CHECK(text.find('\x01') != std::string::npos || name.find('\x01') == std::string::npos);

  // The text as banner lines "name:value".
  std::vector<BannerFact> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    size_t colon = line.find(':');
    lines.push_back(colon == std::string::npos ? BannerFact{"", line}
                                               : BannerFact{line.substr(0, colon), line.substr(colon + 1)});
    at = end + 1;
  }
  MachineFacts facts = MachineFromBanner(lines);
  FUZZ_CHECK(facts.Id().empty() == !facts.Known());

  // The lines as frames "module!function".
  std::vector<SignatureFrame> frames;
  for (const BannerFact& line : lines) {
    if (frames.size() >= 64) break;
    size_t bang = line.value.find('!');
    frames.push_back({line.name, bang == std::string::npos ? line.value : line.value.substr(bang + 1),
                      line.value.size(), static_cast<uint64_t>(frames.size())});
  }
  uint32_t code = size >= 4 ? static_cast<uint32_t>(data[0]) << 24 | data[1] << 16 | data[2] << 8 | data[3] : 0;
  CrashSignature signature = MakeCrashSignature(frames, size >= 4, code);
  FUZZ_CHECK(signature.frames.size() <= kSignatureFrames && signature.frames.size() <= frames.size());
  for (const std::string& frame : signature.frames)
    FUZZ_CHECK(signature.protoSignature.find(frame) != std::string::npos);
  return 0;
}
