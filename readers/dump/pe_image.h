// PeImage: what a stack walk needs of a PE file (EXE or DLL) read from
// disk: its identity (size of image, time stamp), its sections, its
// function table (.pdata, x86-64 only) with the unwind information it points
// to, and its exports. PE32 files (x86) are read too, for their sections and
// exports. Every offset is checked against the file; a damaged file gives an
// image that knows less (valid() false when not even the headers read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dump/byte_view.h"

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

 private:
  struct Section {
    uint32_t rva, virtualSize, fileOffset, fileSize, characteristics;
  };
  void ReadFunctionTable(uint32_t rva, uint32_t size);
  void ReadExports(uint32_t rva, uint32_t size);
  const Section* SectionAt(uint32_t rva) const;

  std::vector<uint8_t> file_;
  ByteView bytes_;
  bool valid_ = false;
  bool pe32Plus_ = false;
  uint32_t sizeOfImage_ = 0;
  uint32_t timeStamp_ = 0;
  std::vector<Section> sections_;
  std::vector<RuntimeFunction> functions_;  // sorted by begin
  std::vector<PeExport> exports_;           // sorted by rva
};
