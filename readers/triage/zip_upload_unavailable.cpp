// Builds without libzip (qklog.exe: Debian has no libzip for MinGW-w64) read
// folder uploads only and name each zip as skipped.
#include "triage/upload.h"

std::unique_ptr<Upload> OpenZipUpload(const std::filesystem::path&, std::string* problem) {
  *problem = "zip uploads are read by the Linux build of qklog (this one has no zip reader)";
  return nullptr;
}
