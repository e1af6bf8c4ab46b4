/*
 * Reads a dump file whole, parses it as a minidump together with its name, and sums up its
 * exception for listing. ReadDumpFile checks the path, reads into DumpFile::bytes and calls
 * ParseDumpFile; DescribeDumpFault and ProcessId then work on the parsed result.
 */
#include "readers/pipeline/dump_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "readers/dump/dump_analysis.h"
#include "readers/dump/exception_names.h"

namespace {

// A full-memory dump of a large process can be this big; the reader holds it
// in memory.
constexpr uint64_t kMaxDumpBytes = uint64_t{4} << 30;

}  // namespace

// Only the last extension counts, lowered byte by byte: "A.DMP" matches, "a.dmp.bak" does not.
bool IsDumpFileName(const std::filesystem::path& path) {
  std::string extension = path.extension().u8string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".dmp";
}

uint32_t DumpFile::ProcessId() const {
  // The misc info wins over the name whenever it carries a process id.
  if (dump.misc && dump.misc->hasProcessId) return dump.misc->processId;
  return name.matches ? name.processId : 0;
}

void ParseDumpFile(const std::string& fileName, DumpFile* file) {
  // The bytes must already be in place, since the dump is parsed from them.
  file->dump = minidump::Parse(ByteView(file->bytes.data(), file->bytes.size()));
  file->name = ParseFaultDumpName(fileName);
}

bool ReadDumpFile(const std::filesystem::path& path, DumpFile* file, std::string* problem) {
  auto refuse = [&](const std::string& why) {
    *problem = why;
    return false;
  };
  std::error_code ec;
  std::filesystem::file_status status = std::filesystem::status(path, ec);
  // A status that could not be found also fails here, because exists is false for it, so it reads
  // as a missing file.
  if (!std::filesystem::exists(status)) return refuse("no such file");
  if (std::filesystem::is_directory(status)) return refuse("is a folder, not a file");
  if (!std::filesystem::is_regular_file(status)) return refuse("not a regular file");
  uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > kMaxDumpBytes)
    return refuse(ec ? "cannot find its size" : "too large (" + std::to_string(size) + " bytes)");
  // One read into a buffer of the file's size: a dump is read whole, and a
  // character-wise copy took most of qklog's time on a 400 KB dump.
  std::ifstream in(path, std::ios::binary);
  file->bytes.resize(static_cast<size_t>(size));
  if (!in || !in.read(reinterpret_cast<char*>(file->bytes.data()), static_cast<std::streamsize>(size)))
    return refuse("cannot read the file");
  ParseDumpFile(path.filename().u8string(), file);
  // An unparseable file reports the reader's first problem when it gave one.
  if (!file->dump.valid) return refuse(file->dump.problems.empty() ? "not a minidump" : file->dump.problems[0]);
  return true;
}

DumpFaultPlace DescribeDumpFault(const minidump::Minidump& dump) {
  DumpFaultPlace place{"no exception", "-"};
  if (!dump.exception) return place;
  ExceptionNaming naming =
      NameException(*dump.exception, DumpOsOf(dump), dump.system ? dump.system->processorArchitecture : 0);
  place.what = naming.name.empty() ? naming.code : naming.name;
  if (!naming.detail.empty()) place.what += " / " + naming.detail;
  // The faulting address is the saved context's instruction pointer, else the exception's own
  // address; it is shown relative to the module holding it, so base 0x1000 and address 0x101f give
  // module+0x1f.
  uint64_t pc = dump.exception->context ? dump.exception->context->rip : dump.exception->address;
  const minidump::Module* module = dump.ModuleAt(pc);
  place.where = module != nullptr ? module->FileName() + "+" + HexText(pc - module->base) : HexText(pc);
  return place;
}
