/*
 * Builds the dump name from the start stamp, with every separator an underscore, then the fixed
 * middle, the decimal process id and the extension. ParseFaultDumpName checks each of those parts
 * in turn and returns matches false on any mismatch.
 */
#include "format/fault_names.h"

#include "format/date_shape.h"

namespace {

constexpr char kDumpMiddle[] = "_Fault_";
constexpr char kDumpExtension[] = ".dmp";

}  // namespace

std::wstring FaultReportFileName() {
  // Subtracting one from sizeof leaves out the terminator; each ASCII char widens to one wchar_t.
  return std::wstring(kFaultReportName, kFaultReportName + sizeof kFaultReportName - 1);
}

std::wstring FaultDumpFileName(const DateTime& start, uint32_t processId) {
  DateTime time = start;
  time.millisecond = 0;
  wchar_t stamp[kDateTimeUnits];
  size_t units = PutDateTime(stamp, time, L'_', L'_', L'_');
  std::wstring name(stamp, units);
  name.append(kDumpMiddle, kDumpMiddle + sizeof kDumpMiddle - 1);
  name += std::to_wstring(static_cast<unsigned long>(processId));
  name.append(kDumpExtension, kDumpExtension + sizeof kDumpExtension - 1);
  return name;
}

FaultDumpName ParseFaultDumpName(const std::string& fileName) {
  const size_t stampSize = sizeof kStampShape - 1;
  const size_t prefixSize = stampSize + sizeof kDumpMiddle - 1;
  const size_t extensionSize = sizeof kDumpExtension - 1;
  // At most ten digits: a process id is 32 bits.
  FaultDumpName name;
  // The stamp and middle take 26 characters and the extension 4, so a name must be 31 to 40
  // characters long, holding one to ten id digits.
  if (fileName.size() <= prefixSize + extensionSize ||
      fileName.size() > prefixSize + 10 + extensionSize ||
      !StartsWithShape(fileName, kStampShape) ||
      fileName.compare(stampSize, prefixSize - stampSize, kDumpMiddle) != 0 ||
      fileName.compare(fileName.size() - extensionSize, extensionSize, kDumpExtension) != 0)
    return name;
  uint64_t pid = 0;
  for (size_t i = prefixSize; i < fileName.size() - extensionSize; ++i) {
    char c = fileName[i];
    if (c < '0' || c > '9') return name;
    pid = pid * 10 + static_cast<uint64_t>(c - '0');
  }
  // Ten digits can exceed 4294967295; adding them up in 64 bits keeps this check exact.
  if (pid > 0xFFFFFFFFu) return name;
  name.matches = true;
  // Fixed offsets pick each field of the stamp: characters 0 to 3 are the year and 17 to 18 the
  // seconds.
  name.startTime = fileName.substr(0, 4) + "-" + fileName.substr(5, 2) + "-" +
                   fileName.substr(8, 2) + " " + fileName.substr(11, 2) + ":" +
                   fileName.substr(14, 2) + ":" + fileName.substr(17, 2);
  name.processId = static_cast<uint32_t>(pid);
  return name;
}
