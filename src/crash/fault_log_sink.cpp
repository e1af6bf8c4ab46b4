/*
 * Keeps the writer atomic, so any faulting thread reads either null or a whole pointer.
 */
#include "crash/fault_log_sink.h"

#include <atomic>

namespace {

std::atomic<FaultRecordWriter> g_writer{nullptr};

}  // namespace

void SetFaultRecordWriter(FaultRecordWriter writer) { g_writer = writer; }

bool WriteFaultRecord(const wchar_t* text, DWORD holder, DWORD waitMs) {
  // Loaded once, so the test and the call share one pointer.
  FaultRecordWriter writer = g_writer.load();
  return writer != nullptr && writer(text, holder, waitMs);
}
