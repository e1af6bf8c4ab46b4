// PeImage: what a stack walk needs of a PE file (EXE or DLL) read from
// disk: its identity (size of image, time stamp), its sections, its
// function table (.pdata, x86-64 only) with the unwind information it points
// to, and its exports, and for a symbol store its data directories and named
// sections. PE32 files (x86) are read too, for their sections and exports.
// Every offset is checked against the file; a damaged file gives an image
// that knows less (valid() false when not even the headers read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "readers/dump/byte_view.h"

struct RuntimeFunction {
  uint32_t begin = 0;  // relative addresses in the image
  uint32_t end = 0;
  uint32_t unwindInfo = 0;
};

struct PeExport {
  uint32_t rva = 0;
  std::string name;
};

class PeImage {
 public:
  // Reads the image from its file's bytes, which it keeps.
  explicit PeImage(std::vector<uint8_t> file);

  bool valid() const { return valid_; }
  // PE32+ (x86-64): the function table holds unwind information.
  bool pe32Plus() const { return pe32Plus_; }
  uint32_t sizeOfImage() const { return sizeOfImage_; }
  uint32_t timeStamp() const { return timeStamp_; }

  // The function table entry whose range holds rva, or null.
  const RuntimeFunction* FunctionAt(uint32_t rva) const;
  // The function table entry as stored at rva (a chained entry), if it reads.
  bool RuntimeFunctionAt(uint32_t rva, RuntimeFunction* function) const;
  // The image's bytes from rva on, as far as the file holds them (empty when
  // rva lies in no section's file data).
  ByteView At(uint32_t rva) const;
  // The export at or before rva that lies no lower than floor, or null.
  const PeExport* ExportAt(uint32_t rva, uint32_t floor = 0) const;
  // Whether rva lies in an executable section.
  bool Executable(uint32_t rva) const;
  // Data directory `index` (6: debug), false when the headers have none.
  bool DataDirectory(uint32_t index, uint32_t* rva, uint32_t* size) const;
  // The file data of the first section of that name (long names such as
  // ".gnu_debuglink" resolved through the COFF string table), empty when none.
  ByteView SectionNamed(const std::string& name) const;
  // Where the file is shorter than its headers say (a section's data or the
  // section table past the end), empty when it is whole.
  const std::string& truncation() const { return truncation_; }
  // The file's bytes.
  ByteView bytes() const { return bytes_; }

 private:
  struct Section {
    uint32_t rva, virtualSize, fileOffset, fileSize, characteristics;
    std::string name;
  };
  std::string SectionName(uint64_t headerAt) const;
  void ReadFunctionTable(uint32_t rva, uint32_t size);
  void ReadExports(uint32_t rva, uint32_t size);
  const Section* SectionAt(uint32_t rva) const;

  std::vector<uint8_t> file_;
  ByteView bytes_;
  bool valid_ = false;
  bool pe32Plus_ = false;
  uint32_t sizeOfImage_ = 0;
  uint32_t timeStamp_ = 0;
  uint64_t directoriesAt_ = 0;     // file offset of the data directories
  uint32_t directoryCount_ = 0;    // how many of them the headers hold
  uint64_t stringTableAt_ = 0;     // file offset of the COFF string table, 0 when none
  std::string truncation_;
  std::vector<Section> sections_;
  std::vector<RuntimeFunction> functions_;  // sorted by begin
  std::vector<PeExport> exports_;           // sorted by rva
};
