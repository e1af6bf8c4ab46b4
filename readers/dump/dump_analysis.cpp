/*
 * Builds a DumpAnalysis: for each thread of the dump, either a placeholder or a stack walk started
 * from the exception's or the thread's context. Each frame gets its module, its offset in that
 * module and, where the module's PE file is at hand, the name of the export around it. ModuleFiles
 * supplies the images for the walk and the refusals that become notes. Threads keep the dump's
 * order, and a faulting thread missing from the list is appended last.
 */
#include "readers/dump/dump_analysis.h"

#include <cstdio>

namespace {

// The export that names the function holding rva: with a function table entry
// the export must lie inside that function, else the nearest export before it.
void NameFromExports(const PeImage& image, uint32_t rva, FrameReport* report) {
  const RuntimeFunction* function = image.FunctionAt(rva);
  const PeExport* name = image.ExportAt(rva, function != nullptr ? function->begin : 0);
  if (name == nullptr) return;
  report->function = name->name;
  // The offset runs from the export's start: rva 0x1234 under an export at 0x1200 gives 0x34.
  report->functionOffset = rva - name->rva;
}

ThreadReport Walk(const minidump::Minidump& dump, const minidump::Thread* thread, uint32_t id,
                  const CpuContext* start, ModuleFiles* files) {
  ThreadReport report;
  report.id = id;
  // Without a context the report stays unwalked and frameless, with only the reason in end.
  if (start == nullptr) {
    report.end = "no context for this thread";
    return report;
  }
  report.walked = true;
  // The lambda holds the files pointer, so files must stay valid for the whole walk.
  ImageLookup images = [files](const minidump::Module& module) { return files->Image(module); };
  StackWalk walk = WalkStack(dump, thread, *start, images);
  report.end = walk.end;
  for (const StackFrame& frame : walk.frames) {
    FrameReport item;
    item.frame = frame;
    if (frame.module != nullptr) {
      item.module = frame.module->FileName();
      item.moduleOffset = frame.pc - frame.module->base;
      if (const PeImage* image = files->Image(*frame.module)) {
        // A return address names the call before it.
        uint64_t lookup = item.moduleOffset - (frame.trust == FrameTrust::kContext || item.moduleOffset == 0 ? 0 : 1);
        NameFromExports(*image, static_cast<uint32_t>(lookup), &item);
        // Adds the subtracted byte back, so the shown offset is measured from the real address,
        // 0x2000 in the example above.
        if (!item.function.empty() && lookup != item.moduleOffset) ++item.functionOffset;
      }
    }
    report.frames.push_back(item);
  }
  return report;
}

}  // namespace

std::string HexText(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string FrameReport::Location() const {
  if (module.empty()) return HexText(frame.pc);
  if (function.empty()) return module + "+" + HexText(moduleOffset);
  return module + "!" + function + (hasFunctionOffset ? "+" + HexText(functionOffset) : "");
}

DumpAnalysis AnalyseDump(const minidump::Minidump& dump, ModuleFiles* files, bool allThreads) {
  DumpAnalysis analysis;
  analysis.dump = &dump;
  // Null when the dump has no exception: then no thread is faulting and, without allThreads, every
  // thread is skipped.
  const minidump::Exception* exception = dump.exception ? &*dump.exception : nullptr;
  for (size_t i = 0; i < dump.threads.size(); ++i) {
    const minidump::Thread& thread = dump.threads[i];
    bool faulting = exception != nullptr && thread.id == exception->threadId;
    // Only the first thread whose id matches the exception's counts as crashing.
    if (faulting && analysis.crashingThread < 0) analysis.crashingThread = static_cast<int>(i);
    // A skipped thread still gets a report, which keeps threads index-aligned with dump.threads so
    // that crashingThread = i stays valid.
    if (!faulting && !allThreads) {
      ThreadReport skipped;
      skipped.id = thread.id;
      skipped.end = "not walked";
      analysis.threads.push_back(skipped);
      continue;
    }
    // The thread list's context of the faulting thread is the exception
    // filter's own; the fault itself is in the exception's context.
    const CpuContext* start = faulting && exception->context ? &*exception->context
                              : thread.context                ? &*thread.context
                                                              : nullptr;
    ThreadReport report = Walk(dump, &thread, thread.id, start, files);
    analysis.threads.push_back(std::move(report));
  }
  // crashingThread is still -1 here only when no listed thread matched; without an exception
  // context nothing is appended and it stays -1.
  if (exception != nullptr && analysis.crashingThread < 0 && exception->context) {
    // The faulting thread is missing from the thread list: walk what the exception gives.
    analysis.crashingThread = static_cast<int>(analysis.threads.size());
    analysis.threads.push_back(Walk(dump, nullptr, exception->threadId, &*exception->context, files));
  }
  bool walked = false;
  // The x86 and ARM64 notes appear only when at least one thread was actually walked.
  for (const ThreadReport& thread : analysis.threads) walked |= thread.walked;
  if (walked && dump.IsX86())
    analysis.notes.push_back("x86 modules carry no unwind tables (.pdata): frames after the first come from "
                             "the frame-pointer chain (frame_pointer) or from scanning the stack (scan)");
  if (walked && dump.IsArm64())
    analysis.notes.push_back("ARM64 unwind tables are not read: frames after the first come from the link register "
                             "and the frame-pointer chain (frame_pointer) or from scanning the stack (scan)");
  for (const std::string& refusal : files->Refusals())
    analysis.notes.push_back("module file not taken, its frames found by scanning: " + refusal);
  for (const std::string& refusal : files->DebugRefusals())
    analysis.notes.push_back("debug file not taken, its frames named by exports only: " + refusal);
  return analysis;
}
