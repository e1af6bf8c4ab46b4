/*
 * Tests PeImage on PE files built by dumptest::MakePe: a sound image yields its size, time stamp
 * and a function table looked up by address, while damaged headers, or a table running past the
 * file, leave no function to be found.
 */
#include "readers/dump/pe_image.h"

#include <gtest/gtest.h>

#include "dump_bytes.h"

namespace {

using dumptest::Bytes;

Bytes Section() {
  Bytes section(0x300, 0);
  // Two functions, stored out of order: the table is sorted on reading.
  dumptest::PutU32(&section, 0, 0x1200);
  dumptest::PutU32(&section, 4, 0x1280);
  dumptest::PutU32(&section, 8, 0x1100);
  dumptest::PutU32(&section, 12, 0x1180);
  dumptest::PutU32(&section, 16, 0x11C0);
  dumptest::PutU32(&section, 20, 0x1100);
  return section;
}

TEST(PeImage, ReadsIdentityAndFunctionTable) {
  PeImage image(dumptest::MakePe(0x5000, 0x12345678, Section(), dumptest::kSectionRva, 2));
  ASSERT_TRUE(image.valid());
  EXPECT_EQ(image.sizeOfImage(), 0x5000u);
  EXPECT_EQ(image.timeStamp(), 0x12345678u);
  ASSERT_NE(image.FunctionAt(0x1180), nullptr);
  EXPECT_EQ(image.FunctionAt(0x1180)->begin, 0x1180u);
  EXPECT_EQ(image.FunctionAt(0x11BF)->begin, 0x1180u);
  EXPECT_EQ(image.FunctionAt(0x11C0), nullptr);  // end is exclusive
  EXPECT_EQ(image.FunctionAt(0x1200)->end, 0x1280u);
  // 0x117F lies just below the lowest begin, so no entry holds it.
  EXPECT_EQ(image.FunctionAt(0x117F), nullptr);
  EXPECT_TRUE(image.Executable(0x1010));
  EXPECT_FALSE(image.Executable(0x4000));
  EXPECT_EQ(image.At(0x1000).size(), 0x400u);  // the section's file data, rounded to 0x200
  EXPECT_EQ(image.At(0x1400).size(), 0u);  // past the section's file data
}

TEST(PeImage, DamagedHeadersGiveAnImageThatKnowsNothing) {
  Bytes good = dumptest::MakePe(0x5000, 1, Section(), dumptest::kSectionRva, 2);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"MZ only", Bytes{'M', 'Z'}});
  Bytes farHeader = good;
  dumptest::PutU32(&farHeader, 0x3C, 0xFFFFFFF0);
  cases.push_back({"PE header past the end", farHeader});
  Bytes pe32 = good;
  // With the PE header at 0x40, its 4-byte signature and 20-byte file header put the optional
  // header's magic 24 bytes on; 0x10B marks a 32-bit image.
  dumptest::PutU16(&pe32, 0x40 + 24, 0x10B);
  cases.push_back({"32-bit image", pe32});
  for (size_t size : {size_t{0x40}, size_t{0x60}, size_t{0x100}}) {
    cases.push_back({"cut headers", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(size))});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeImage image(c.bytes);
    EXPECT_FALSE(image.valid() && image.FunctionAt(0x1180) != nullptr);
  }
}

TEST(PeImage, FunctionTablePastTheFileIsCutToWhatIsThere) {
  // The table starts 0x2F4 into the section and claims 1000 entries, but only the zeros up to the
  // end of the section's file data remain, so 0x1180 is in no entry.
  PeImage image(dumptest::MakePe(0x5000, 1, Section(), dumptest::kSectionRva + 0x2F4, 1000));
  ASSERT_TRUE(image.valid());
  EXPECT_EQ(image.FunctionAt(0x1180), nullptr);
}

}  // namespace
