/*
 * Turns an ASF file's object layout into the exit codes and stderr messages of the qklog commands.
 * ReadAsfFile checks the path, reads the layout and insists that the file begins with the ASF
 * Header Object; a caller then hands the layout to ReportAsfChain to learn whether the chain of
 * objects reaches the end of the file exactly.
 */
#include "asf_file.h"

#include "command_line.h"
#include "input_file.h"

// Reports how the chain of objects breaks; false when it does.
bool ReportAsfChain(const std::string& path, const AsfLayout& layout) {
  switch (layout.chain) {
    case AsfChain::Whole:
      return true;
    case AsfChain::StrayBytes:
      ReportError(path, std::to_string(layout.fileSize - layout.breakOffset) +
                            " stray bytes after the last object, at offset " +
                            std::to_string(layout.breakOffset));
      return false;
    case AsfChain::SizeBelowHeader:
      ReportError(path, "the object at offset " + std::to_string(layout.breakOffset) +
                            " claims a size below 24 bytes; the objects after it cannot be found");
      return false;
    case AsfChain::RunsPastEnd:
      // The size quoted is that of the last object in the layout, and the remaining length is
      // counted from breakOffset to the end of the file.
      ReportError(path, "the object at offset " + std::to_string(layout.breakOffset) + " claims " +
                            std::to_string(layout.objects.back().size) + " bytes but the file ends " +
                            std::to_string(layout.fileSize - layout.breakOffset) +
                            " bytes after its start (truncated file or lying size)");
      return false;
  }
  // Reached only for a chain value outside the four named cases.
  return false;
}

// Reads the layout of an ASF file, reporting why it cannot be had.
int ReadAsfFile(const std::string& path, AsfLayout* layout) {
  int status = CheckInputFile(path);
  if (status != kExitOk) return status;
  std::string error;
  if (!ReadAsfLayout(path.c_str(), layout, &error)) {
    ReportError(path, error);
    return kExitBadInput;
  }
  if (!StartsWithAsfHeader(*layout)) {
    ReportError(path, "not an ASF file (it does not begin with the ASF Header Object)");
    return kExitBadInput;
  }
  return kExitOk;
}
