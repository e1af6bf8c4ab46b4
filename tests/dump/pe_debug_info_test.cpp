// The ids a symbol store keys modules by, and what a PE file says about its
// debug information, on tables of known answers and on the DLL the build made
// (in the folders make_fault_dumps.sh left: the first and the second build).
// Also covers module_ids.cpp, crc32.cpp, debug_file_match.cpp
#include "readers/dump/pe_debug_info.h"

#include <gtest/gtest.h>

#include "dump_bytes.h"
#include "readers/dump/crc32.h"
#include "readers/dump/debug_file_match.h"
#include "readers/dump/module_ids.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using dumptest::Bytes;

TEST(ModuleIds, AsSymbolServersWriteThem) {
  EXPECT_EQ(CodeId(0x5F3A1B2C, 0x188000), "5F3A1B2C188000");
  EXPECT_EQ(CodeId(0x0000ABCD, 0x1000), "0000ABCD1000");  // time stamp padded, size not
  EXPECT_EQ(CodeId(0xFFFFFFFF, 0xFFFFFFFF), "FFFFFFFFffffffff");
  // GUID {5A9832E5-287D-4A0B-8BC8-FC8AD1DE66E7} as an RSDS record stores it:
  // the first three fields little-endian.
  const uint8_t guid[16] = {0xE5, 0x32, 0x98, 0x5A, 0x7D, 0x28, 0x0B, 0x4A,
                            0x8B, 0xC8, 0xFC, 0x8A, 0xD1, 0xDE, 0x66, 0xE7};
  EXPECT_EQ(DebugId(guid, 1), "5A9832E5287D4A0B8BC8FC8AD1DE66E71");
  EXPECT_EQ(DebugId(guid, 0x2A), "5A9832E5287D4A0B8BC8FC8AD1DE66E72A");

  minidump::Module module;
  module.timeStamp = 0x5F3A1B2C;
  module.size = 0x188000;
  EXPECT_EQ(ModuleCodeId(module), "5F3A1B2C188000");
  EXPECT_EQ(ModuleDebugId(module), "");  // no CodeView record, as Wine writes them
  module.codeViewSignature = minidump::kCodeViewRsdsSignature;
  std::copy(guid, guid + 16, module.pdbGuid);
  module.pdbAge = 1;
  module.pdbName = "QK_Log.pdb";
  EXPECT_EQ(ModuleDebugId(module), "5A9832E5287D4A0B8BC8FC8AD1DE66E71");
  EXPECT_EQ(ModuleDebugFile(module), "QK_Log.pdb");
}

TEST(Crc32, KnownAnswers) {
  // The check value of CRC-32 (ISO-HDLC) from the catalogue of parametrised CRC algorithms.
  const uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32(0, check, sizeof check), 0xCBF43926u);
  EXPECT_EQ(Crc32(0, nullptr, 0), 0u);
  // In pieces as in one.
  EXPECT_EQ(Crc32(Crc32(0, check, 4), check + 4, 5), 0xCBF43926u);
}

struct BuiltDll {
  fs::path dll, debug;
};

BuiltDll Build(const std::string& folder) {
  fs::path dir = dumptest::FaultDumpFolder(folder);
  return {dir / "QK_Log.dll", dir / "QK_Log.dll.debug"};
}

TEST(PeDebugInfo, TheReleaseDllHasADebugLink) {
  for (const char* folder : {"in_library", "second-build/in_library"}) {
    SCOPED_TRACE(folder);
    BuiltDll built = Build(folder);
    Bytes bytes = dumptest::ReadFile(built.dll);
    ASSERT_FALSE(bytes.empty()) << built.dll << ": the cross build's make_fault_dumps tests make it";
    PeImage image(bytes);
    ASSERT_TRUE(image.valid());
    EXPECT_EQ(image.truncation(), "");
    PeDebugInfo info = ReadPeDebugInfo(image);
    EXPECT_TRUE(info.hasDebugLink);
    EXPECT_EQ(info.debugLink, "QK_Log.dll.debug");
    Bytes debug = dumptest::ReadFile(built.debug);
    EXPECT_EQ(Crc32(0, debug.data(), debug.size()), info.debugLinkCrc);
    EXPECT_EQ(DebugFileMismatch(built.debug, info), "");
  }
  // The two builds differ in their code ids, and neither's debug file fits the other.
  PeImage first(dumptest::ReadFile(Build("in_library").dll));
  PeImage second(dumptest::ReadFile(Build("second-build/in_library").dll));
  EXPECT_NE(CodeId(first.timeStamp(), first.sizeOfImage()), CodeId(second.timeStamp(), second.sizeOfImage()));
  PeDebugInfo firstInfo = ReadPeDebugInfo(first);
  EXPECT_NE(DebugFileMismatch(Build("second-build/in_library").debug, firstInfo).find("a debug file of another build"),
            std::string::npos);
  EXPECT_NE(DebugFileMismatch(Build("in_library").dll.parent_path() / "missing.debug", firstInfo).find("cannot be read"),
            std::string::npos);
}

TEST(PeDebugInfo, AHostWithoutBuildIdOrSplitDebugFileHasNeither) {
  PeImage image(dumptest::ReadFile(dumptest::FaultDumpFolder("in_library") / "fault_host.exe"));
  ASSERT_TRUE(image.valid());
  PeDebugInfo info = ReadPeDebugInfo(image);
  EXPECT_FALSE(info.hasCodeView);
  EXPECT_FALSE(info.hasDebugLink);
  EXPECT_EQ(info.DebugIdText(), "");
}

TEST(PeDebugInfo, CutFilesAreTruncatedAndNeverReadPastTheirEnd) {
  Bytes whole = dumptest::ReadFile(Build("in_library").dll);
  ASSERT_GT(whole.size(), 0x10000u);
  for (size_t size : {size_t{0x200}, size_t{0x400}, size_t{0x10000}, whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE(size);
    PeImage image(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size)));
    EXPECT_TRUE(!image.valid() || !image.truncation().empty());
    PeDebugInfo info = ReadPeDebugInfo(image);  // whatever it finds, within the bytes
    if (info.hasDebugLink) {
      EXPECT_EQ(info.debugLink, "QK_Log.dll.debug");
    }
  }
  // A debug link whose name would lead out of a folder is not taken.
  PeImage image(whole);
  ByteView link = image.SectionNamed(".gnu_debuglink");
  ASSERT_GE(link.size(), 8u);
  Bytes escaping = whole;
  size_t at = static_cast<size_t>(link.data() - image.bytes().data());
  const char kName[] = "../x";
  std::copy(kName, kName + sizeof kName, escaping.begin() + static_cast<std::ptrdiff_t>(at));
  EXPECT_FALSE(ReadPeDebugInfo(PeImage(escaping)).hasDebugLink);
}

// A debug file is taken when its CRC-32 is the one the debug link names and,
// where the module and the debug file both hold a build id, the two agree.
TEST(DebugFileMatch, ByTheLinksCrcAndWhereBothHoldOneByTheBuildId) {
  const Bytes ours = dumptest::RsdsRecord(0x11, 1), other = dumptest::RsdsRecord(0x22, 1);
  struct Case {
    const char* name;
    Bytes moduleBuildId;  // empty: none
    Bytes debugBuildId;   // empty: none
    bool crcMatches;
    bool written;
    const char* mismatch;  // part of the reason; "" when taken
  };
  const Case cases[] = {
      {"same build id, same CRC", ours, ours, true, true, ""},
      {"no build ids, same CRC", {}, {}, true, true, ""},
      {"the module has none", {}, ours, true, true, ""},
      {"the debug file has none", ours, {}, true, true, ""},
      {"another build id, same CRC", ours, other, true, true, "its build id 222222222222222222222222222222221 is not the "
                                                                "111111111111111111111111111111111 of its module"},
      {"same build id, another CRC", ours, ours, false, true, "its CRC-32"},
      {"no file", ours, ours, true, false, "cannot be read"},
  };
  qktest::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path path = dir / "QK_Log.dll.debug";
    fs::remove(path);
    Bytes debug = dumptest::MakePeWithDebugInfo(7, c.debugBuildId, "", 0);
    if (c.written) qktest::WriteBytes(path, debug);
    uint32_t crc = Crc32(0, debug.data(), debug.size()) ^ (c.crcMatches ? 0 : 1);
    PeDebugInfo info = ReadPeDebugInfo(PeImage(dumptest::MakePeWithDebugInfo(7, c.moduleBuildId, "QK_Log.dll.debug", crc)));
    ASSERT_TRUE(info.hasDebugLink);
    ASSERT_EQ(info.hasCodeView, !c.moduleBuildId.empty());
    std::string mismatch = DebugFileMismatch(path, info);
    if (*c.mismatch == '\0') {
      EXPECT_EQ(mismatch, "");
    } else {
      EXPECT_NE(mismatch.find(c.mismatch), std::string::npos) << mismatch;
      if (c.written) {
        EXPECT_NE(mismatch.find("a debug file of another build"), std::string::npos) << mismatch;
      }
    }
  }
}

}  // namespace
