/*
 * Writes each crash record, and each skipped upload or dump, as one flat JSON object on its own
 * line. ordered_json keeps the keys in insertion order. TextOrNull turns the empty optional texts
 * into null, while signature, proto_signature, dump_time, upload and dump stay strings even when
 * empty.
 */
#include "readers/triage/triage_json.h"

#include <nlohmann/json.hpp>

// Fields in the order the schema lists them.
using json = nlohmann::ordered_json;

namespace {

json TextOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

std::string Line(const json& object) {
  // Bytes that are no UTF-8 (names from the files) become replacement characters.
  return object.dump(-1, ' ', false, json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string CrashJsonLine(const CrashRecord& crash) {
  json line = json::object();
  line["record"] = "crash";
  line["signature"] = crash.signature;
  line["proto_signature"] = crash.protoSignature;
  line["exception"] = TextOrNull(crash.exception);
  line["editor"] = TextOrNull(crash.editor);
  line["editor_version"] = TextOrNull(crash.editorVersion);
  line["qklog_version"] = TextOrNull(crash.qklogVersion);
  line["dump_time"] = crash.dumpTime;
  line["upload"] = crash.upload;
  line["dump"] = crash.dump;
  line["machine"] = TextOrNull(crash.machine.Id());
  line["os"] = TextOrNull(crash.machine.os);
  line["os_build"] = TextOrNull(crash.machine.osBuild);
  line["os_version"] = TextOrNull(crash.osVersion);
  line["cpu"] = TextOrNull(crash.machine.cpu);
  line["adapter"] = TextOrNull(crash.machine.adapter);
  line["adapter_device"] = TextOrNull(crash.machine.adapterDevice);
  // Zero means the banner gave no memory, so it is null like the empty texts.
  line["memory_mb"] = crash.machine.memoryMb != 0 ? json(crash.machine.memoryMb) : json(nullptr);
  line["last_records"] = crash.lastRecords;
  return Line(line);
}

std::string ProblemJsonLine(const std::string& upload, const std::string& dump, const std::string& problem) {
  json line = json::object();
  line["record"] = "problem";
  line["upload"] = upload;
  // An empty dump marks a whole upload as skipped and is written as null.
  line["dump"] = TextOrNull(dump);
  line["problem"] = problem;
  return Line(line);
}
