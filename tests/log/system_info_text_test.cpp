/*
 * Tests the pure text builders behind the system-information banner, each checked against an exact
 * wide string. Most tests share one pattern: a const table of inputs and expected output, a loop
 * with one EXPECT per row, and the row's inputs streamed into the failure message so a failing row
 * can be found. The checks cover Windows names by version, the system, language, memory,
 * processor, id, metrics and adapter lines, and the filter that decides which display adapters are
 * listed. Every line builder except AdapterLine ends its text with "\r\n".
 */
#include "log/system_info_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// The table pins the lookup: major 3 gives NT 3.51 and major 4 gives NT 4.0, whatever the minor;
// under major 5, minor 0 is 2000, 1 is XP and any other minor is Server 2003; under major 6,
// minors 0 to 4 have names and any other minor falls back to Vista; under major 10 the build
// decides, so 21999 is Windows 10 and 22000 or above is Windows 11, even with minor 3; majors 2, 7
// and 11 give an empty string. Each name ends in a blank so a service pack can follow it.
TEST(SystemInfoText, WindowsNameFromMajorMinorAndBuild) {
  struct {
    uint32_t major, minor, build;
    const wchar_t* name;
  } const cases[] = {
      {3, 51, 1057, L"Windows NT 3.51 "},
      {3, 0, 0, L"Windows NT 3.51 "},
      {4, 0, 1381, L"Windows NT 4.0 "},
      {4, 9, 0, L"Windows NT 4.0 "},
      {5, 0, 2195, L"Windows 2000 "},
      {5, 1, 2600, L"Windows XP "},
      {5, 2, 3790, L"Windows Server 2003 Family "},
      {5, 7, 0, L"Windows Server 2003 Family "},
      {6, 0, 6002, L"Windows Vista / Windows Server 2008 "},
      {6, 1, 7601, L"Windows 7 / Windows Server 2008 RC2 "},
      {6, 2, 9200, L"Windows 8 / Windows Server 2012 "},
      {6, 3, 9600, L"Windows 8.1 / Windows Server 2012 R2 "},
      {6, 4, 9841, L"Windows 10 "},
      {6, 5, 0, L"Windows Vista / Windows Server 2008 "},
      {6, 9, 0, L"Windows Vista / Windows Server 2008 "},
      {10, 0, 10240, L"Windows 10 "},
      {10, 0, 19045, L"Windows 10 "},
      {10, 0, 21999, L"Windows 10 "},
      {10, 0, 22000, L"Windows 11 "},
      {10, 0, 22631, L"Windows 11 "},
      {10, 3, 26100, L"Windows 11 "},
      {2, 0, 0, L""},
      {7, 0, 0, L""},
      {11, 0, 30000, L""},
  };
  for (const auto& c : cases)
    EXPECT_STREQ(WindowsName(c.major, c.minor, c.build), c.name)
        << c.major << "." << c.minor << "." << c.build;
}

// Only platform 2 gets the name and the service pack, put one after the other; for 11.0.0 the name
// is empty, so the line holds the service pack alone. Platforms 1 and 0 get a fixed text, and
// their service pack is ignored.
TEST(SystemInfoText, SystemLineJoinsNameServicePackAndLineEnd) {
  struct {
    uint32_t platform, major, minor, build;
    const wchar_t* servicePack;
    const wchar_t* line;
  } const cases[] = {
      {2, 10, 0, 19045, L"", L"System:\t\tWindows 10 \r\n"},
      {2, 10, 0, 22631, L"", L"System:\t\tWindows 11 \r\n"},
      {2, 6, 1, 7601, L"Service Pack 1",
       L"System:\t\tWindows 7 / Windows Server 2008 RC2 Service Pack 1\r\n"},
      {2, 11, 0, 0, L"Service Pack 9", L"System:\t\tService Pack 9\r\n"},
      {2, 2, 0, 0, L"", L"System:\t\t\r\n"},
      // Not the NT platform: no name, no service pack.
      {1, 4, 10, 2222, L"A", L"System:\t\tOther Operating System\r\n"},
      {0, 10, 0, 19045, L"", L"System:\t\tOther Operating System\r\n"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SystemLine(c.platform, c.major, c.minor, c.build, c.servicePack), c.line)
        << "platform " << c.platform << ", " << c.major << "." << c.minor << "." << c.build;
}

// Only the id's low byte is used: 0x0807 & 0xFF is 0x07, German, as 0x0407 is. 0x040D's low byte
// 0x0D has no entry, so it falls to "Other language".
TEST(SystemInfoText, LanguageFromTheLowEightBitsOfTheLanguageId) {
  struct {
    uint16_t id;
    const wchar_t* name;
  } const cases[] = {
      {0x0401, L"Arabic\r\n"},
      {0x0804, L"Chinese\r\n"},
      {0x0C04, L"Chinese\r\n"},
      {0x0407, L"German\r\n"},
      {0x0807, L"German\r\n"},
      {0x0409, L"English\r\n"},
      {0x0809, L"English\r\n"},
      {0x0C0A, L"Spanish\r\n"},
      {0x040C, L"French\r\n"},
      {0x0410, L"Italian\r\n"},
      {0x0411, L"Japanese\r\n"},
      {0x0412, L"Korean\r\n"},
      {0x0413, L"Dutch\r\n"},
      {0x0414, L"Norwegian\r\n"},
      {0x0816, L"Portuguese\r\n"},
      {0x0419, L"Russian\r\n"},
      {0x040D, L"Other language\r\n"},
      {0x0000, L"Other language\r\n"},
      {0x0400, L"Other language\r\n"},
      {0x0002, L"Other language\r\n"},
      {0x00FF, L"Other language\r\n"},
      // Bits 8 and 9 belong to the primary language but are not looked at.
      {0x0107, L"German\r\n"},
      {0x0319, L"Russian\r\n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(LanguageName(c.id), c.name) << std::hex << c.id;
  EXPECT_EQ(LanguageLine(0x0807), L"Language:\tGerman\r\n");
}

TEST(SystemInfoText, AdapterFilterOnTheUpperCasedDescription) {
  struct {
    const wchar_t* description;
    bool described;
    bool listed;
  } const cases[] = {
      {L"NVIDIA GeForce RTX 3060", true, true},
      {L"nvidia quadro", true, true},
      {L"Intel(R) UHD Graphics 630", true, true},
      {L"mobile intel chipset", true, true},
      {L"AMD Radeon RX 6600", true, true},
      {L"amd radeon", true, true},
      // "AMD" counts only for a description the adapter gave.
      {L"AMD Radeon RX 6600", false, false},
      {L"NVIDIA GeForce", false, true},
      {L"Microsoft Basic Render Driver", true, false},
      {L"Radeon Pro", true, false},
      {L"", true, false},
      // Only a to z are upper-cased: a dotless i stays what it is.
      {L"nv\u0131d\u0131a", true, false},
      {L"\xFF29NTEL", true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsListedAdapter(c.description, c.described), c.listed)
        << c.description << (c.described ? "" : " (not described)");
}

// Each pair is a total and an available byte count. Used is the byte difference truncated to MiB,
// and the total is truncated too. (17179869184 - 1) / 1048576 gives 16383 used of 16384, and
// 1048575 bytes give 0.
TEST(SystemInfoText, MemoryFiguresAreTruncatedMebibytes) {
  EXPECT_EQ(MemoryLine(8589934591ull, 0, 1048575, 0),
            L"Memory:\t\tPhys(8191/8191 MB), PageFile(0/0 MB)\r\n");
  EXPECT_EQ(MemoryLine(8589934592ull, 3758096384ull, 17179869184ull, 1),
            L"Memory:\t\tPhys(4608/8192 MB), PageFile(16383/16384 MB)\r\n");
  EXPECT_EQ(MemoryLine(0, 0, 0, 0), L"Memory:\t\tPhys(0/0 MB), PageFile(0/0 MB)\r\n");
}

// Only leading spaces are stripped: a tab is kept, as are inner and trailing blanks. An all-space
// name leaves an empty value.
TEST(SystemInfoText, ProcessorNameLosesOnlyLeadingBlanks) {
  struct {
    const wchar_t* reported;
    const wchar_t* line;
  } const cases[] = {
      {L"      Intel(R) Core(TM) i7-9700 CPU @ 3.00GHz",
       L"Processor:\tIntel(R) Core(TM) i7-9700 CPU @ 3.00GHz\r\n"},
      {L"AMD Ryzen 7  5800X ", L"Processor:\tAMD Ryzen 7  5800X \r\n"},
      {L"\t X", L"Processor:\t\t X\r\n"},
      {L"   ", L"Processor:\t\r\n"},
      {L"", L"Processor:\t\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProcessorLine(c.reported), c.line) << c.reported;
}

TEST(SystemInfoText, FixedLinesAndTheirLayout) {
  // The id line puts two spaces after the tab, then the version as major.minor.build.
  EXPECT_EQ(SystemIdLine(10, 0, 19045), L"SystemID:\t  10.0.19045\r\n");
  EXPECT_EQ(MetricsLine(1920, 1080), L"Metrics:\t1920 * 1080\r\n");
  // Adapter lines end in a blank and "\n" alone; the id is printed as "%d".
  EXPECT_EQ(AdapterLine(L"NVIDIA GeForce RTX 3060", 9476),
            L"DisplayCardInfo: adapter[NVIDIA GeForce RTX 3060] ,deviceid[9476] \n");
  // 0x80000000 read as a signed 32-bit value is -2147483648.
  EXPECT_EQ(AdapterLine(L"x", 0x80000000u),
            L"DisplayCardInfo: adapter[x] ,deviceid[-2147483648] \n");
}

}  // namespace
