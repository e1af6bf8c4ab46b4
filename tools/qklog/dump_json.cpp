/*
 * Builds the JSON text of dump show from a read dump, its stack analysis, the module files found
 * for it and, when given, its join with a log folder. The document is filled section by section,
 * each from its own source; a missing source turns into null, or into an object of null fields,
 * and every top-level key is set in each case. Problems and notes come out as string arrays, the
 * analysis's notes appended after the dump's own.
 */
#include "dump_json.h"

#include <nlohmann/json.hpp>

#include "readers/dump/access_detail.h"
#include "readers/dump/exception_names.h"
#include "readers/dump/module_ids.h"
#include "readers/dump/system_text.h"

using nlohmann::json;

namespace {

// An empty string stands for an unknown value and becomes null.
json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

json Frame(size_t index, const FrameReport& frame) {
  json out = json::object();
  out["frame"] = index;
  out["trust"] = FrameTrustName(frame.frame.trust);
  out["offset"] = HexText(frame.frame.pc);
  out["module"] = TextOrNull(frame.module);
  out["module_offset"] = frame.module.empty() ? json(nullptr) : json(HexText(frame.moduleOffset));
  out["function"] = TextOrNull(frame.function);
  out["function_offset"] =
      frame.function.empty() || !frame.hasFunctionOffset ? json(nullptr) : json(HexText(frame.functionOffset));
  out["file"] = TextOrNull(frame.file);
  out["line"] = frame.line > 0 ? json(frame.line) : json(nullptr);
  return out;
}

json Lines(const std::vector<std::string>& lines) {
  json out = json::array();
  for (const std::string& line : lines) out.push_back(line);
  return out;
}

}  // namespace

std::string RenderDumpJson(const DumpFile& file, const DumpAnalysis& analysis, const FaultLogJoin* join,
                           ModuleFiles* files) {
  const minidump::Minidump& dump = file.dump;
  json doc = json::object();
  // DAMAGED whenever the dump recorded any problem, even though the rest was read.
  doc["status"] = dump.problems.empty() ? "OK" : "DAMAGED";
  uint32_t pid = file.ProcessId();
  // A process id of 0 is taken as unknown.
  doc["pid"] = pid != 0 ? json(pid) : json(nullptr);
  if (dump.system) {
    const minidump::SystemInfo& system = *dump.system;
    doc["system_info"] = {{"os", OsName(system)},           {"os_ver", OsVersion(system)},
                          {"cpu_arch", CpuArch(system)},    {"cpu_info", TextOrNull(CpuInfo(system))},
                          {"cpu_count", system.processorCount}};
  } else {
    doc["system_info"] = nullptr;
  }
  if (dump.exception) {
    const minidump::Exception& exception = *dump.exception;
    AccessDetail detail = AccessViolationDetail(exception.code, exception.parameters);
    // Architecture 0 is passed when the dump has no system stream; when AccessViolationDetail
    // reports an address, that one is shown instead of the exception's own; a negative
    // crashingThread becomes null.
    doc["crash_info"] = {
        {"type", NameException(exception, DumpOsOf(dump), dump.system ? dump.system->processorArchitecture : 0)
                     .crashType},
        {"address", HexText(detail.present ? detail.address : exception.address)},
        {"crashing_thread", analysis.crashingThread >= 0 ? json(analysis.crashingThread) : json(nullptr)}};
  } else {
    doc["crash_info"] = {{"type", nullptr}, {"address", nullptr}, {"crashing_thread", nullptr}};
  }
  doc["thread_count"] = analysis.threads.size();
  json threads = json::array();
  for (const ThreadReport& thread : analysis.threads) {
    json frames = json::array();
    for (size_t i = 0; i < thread.frames.size(); ++i) frames.push_back(Frame(i, thread.frames[i]));
    threads.push_back({{"thread_id", thread.id}, {"frame_count", thread.frames.size()}, {"frames", frames}});
  }
  doc["threads"] = threads;
  json modules = json::array();
  for (const minidump::Module& module : dump.modules) {
    // A module counts as having symbols when an image was loaded for it; problem then holds the
    // note on its debug file, otherwise the reason no image was taken, and missing_symbols is
    // always the opposite of loaded_symbols.
    bool loaded = files->Image(module) != nullptr;
    std::string problem = loaded ? files->DebugNote(module) : files->Mismatch(module);
    modules.push_back({{"base_addr", HexText(module.base)},
                       {"end_addr", HexText(module.end())},
                       {"filename", module.FileName()},
                       {"code_id", ModuleCodeId(module)},
                       {"version", TextOrNull(ModuleVersion(module))},
                       {"debug_file", TextOrNull(ModuleDebugFile(module))},
                       {"debug_id", TextOrNull(ModuleDebugId(module))},
                       {"loaded_symbols", loaded},
                       {"missing_symbols", !loaded},
                       {"files", {{"image", TextOrNull(files->Path(module).u8string())},
                                  {"debug", TextOrNull(files->DebugPath(module).u8string())},
                                  {"problem", TextOrNull(problem)}}}});
  }
  doc["modules"] = modules;
  // A join that is present but not joined still reports the FaultReport line when there is one,
  // with the log fields null; no join at all makes log itself null.
  if (join != nullptr && join->joined) {
    doc["log"] = {{"fault_report", join->hasReportLine ? json(join->reportLine) : json(nullptr)},
                  {"banner", Lines(join->banner)},
                  {"thread_records", Lines(join->threadRecords)},
                  {"process_records", Lines(join->processRecords)}};
  } else if (join != nullptr) {
    doc["log"] = {{"fault_report", join->hasReportLine ? json(join->reportLine) : json(nullptr)},
                  {"banner", nullptr},
                  {"thread_records", nullptr},
                  {"process_records", nullptr}};
  } else {
    doc["log"] = nullptr;
  }
  doc["problems"] = Lines(dump.problems);
  json notes = Lines(dump.notes);
  for (const std::string& note : analysis.notes) notes.push_back(note);
  doc["notes"] = notes;
  // Replacement characters for bytes that are no UTF-8 (module names come from the file).
  return doc.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}
