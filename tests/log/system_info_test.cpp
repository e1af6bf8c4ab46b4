// Also covers display_adapter_lines.cpp and dxgi/display_adapters.cpp.
// The system banner and the memory status line as a real log holds them under
// this system, and the display adapter lines from a factory of our own.
#include <windows.h>
// After windows.h, which it needs.
#include <dxgi.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "log/display_adapter_lines.h"
#include "log/log_file_impl.h"
#include "log/system_info.h"
#include "log/system_info_text.h"
#include "log_test_util.h"
#include "support/temp_dir.h"

namespace {

using qktest::TempDir;

// The log's text after its leading byte-order mark.
std::wstring LogText(const std::filesystem::path& file) {
  std::wstring text = qktest::ReadUnits(file);
  EXPECT_GE(text.size(), 1u);
  // Returns early so an empty file fails the check above instead of indexing text[0].
  if (text.empty()) return std::wstring();
  EXPECT_EQ(text[0], L'\xFEFF');
  return text.substr(1);
}

// Integer division truncates, so 1572864 bytes gives 1.
unsigned long long Mebibytes(DWORDLONG bytes) { return bytes / 1048576; }

// The banner's lines; the groups are the values, in the order they appear.
const std::wregex& BannerLayout() {
  // Built once, since the pattern is costly to compile. The groups are: 1 processor; 2–3 and 4–5
  // the physical and page file pairs; 6 system name; 7–9 version; 10–11 screen size; 12 language;
  // 13 all adapter lines. Adapter lines end in a bare \n, and the other lines end in \r\n.
  static const std::wregex layout(
      L"-{19}Your System-{19}\r\n"
      L"Processor:\t([^\r\n]*)\r\n"
      L"Memory:\t\tPhys\\((\\d+)/(\\d+) MB\\), PageFile\\((\\d+)/(\\d+) MB\\)\r\n"
      L"System:\t\t([^\r\n]*)\r\n"
      L"SystemID:\t  (\\d+)\\.(\\d+)\\.(\\d+)\r\n"
      L"Metrics:\t(-?\\d+) \\* (-?\\d+)\r\n"
      L"Language:\t([^\r\n]*)\r\n"
      L"((?:DisplayCardInfo: adapter\\[[^\r\n]*\\] ,deviceid\\[-?\\d+\\] \n)*)"
      L"-{49}\r\n\r\n");
  return layout;
}

const std::wregex kMemoryLine(L"Memory:\t\tPhys\\(\\d+/\\d+ MB\\), PageFile\\(\\d+/\\d+ MB\\)\r\n");

// Keeps every piece it is given, as it was given.
class RecordingSink : public BannerSink {
 public:
  // Copies the text into a std::wstring, so the sink's buffer may be reused after the call.
  void WriteText(const wchar_t* text) override { pieces.emplace_back(text); }
  std::vector<std::wstring> pieces;
};

// The banner needs no engine: its pieces reach any sink, one text per piece,
// header first, the memory line a piece of its own, footer last.
TEST(SystemBanner, PiecesGoThroughAnySink) {
  RecordingSink banner;
  WriteSystemInfo(banner);
  // Eight is the count with no adapter lines: header, processor, memory, system, id, metrics,
  // language, footer.
  ASSERT_GE(banner.pieces.size(), 8u);
  EXPECT_EQ(banner.pieces.front(), L"-------------------Your System-------------------\r\n");
  EXPECT_EQ(banner.pieces.back(), L"-------------------------------------------------\r\n\r\n");
  // Index 2 follows the header and the processor line.
  EXPECT_TRUE(std::regex_match(banner.pieces[2], kMemoryLine)) << banner.pieces[2];
  std::wstring whole;
  for (const std::wstring& piece : banner.pieces) whole += piece;
  EXPECT_TRUE(std::regex_match(whole, BannerLayout())) << whole;

  RecordingSink memory;
  WriteMemoryStatus(memory);
  ASSERT_EQ(memory.pieces.size(), 1u);
  EXPECT_TRUE(std::regex_match(memory.pieces[0], kMemoryLine)) << memory.pieces[0];
}

TEST(SystemBanner, NewLogStartsWithTheWholeBlock) {
  // The log's scope closes the file before it is read.
  TempDir dir;
  { LogFileImpl log((dir / L"Log.txt").c_str(), /*systemInfo=*/1, 0, 0); }
  std::wstring text = LogText(dir / L"Log.txt");

  std::wsmatch m;
  ASSERT_TRUE(std::regex_match(text, m, BannerLayout())) << text;

  // Each value against what this system tells the test by its own means.
  wchar_t cpu[256] = {};
  // One unit less than the zeroed buffer, so the value stays terminated even when it fills the
  // buffer.
  DWORD cpuBytes = sizeof cpu - sizeof(wchar_t);
  RegGetValueW(HKEY_LOCAL_MACHINE, L"Hardware\\Description\\System\\CentralProcessor\\0",
               L"ProcessorNameString", RRF_RT_REG_SZ, nullptr, cpu, &cpuBytes);
  std::wstring expectedCpu(cpu);
  // Leading spaces are stripped, and an all-space name becomes empty. This matches what group 1 is
  // expected to hold.
  expectedCpu.erase(0, expectedCpu.find_first_not_of(L' ') == std::wstring::npos
                           ? expectedCpu.size()
                           : expectedCpu.find_first_not_of(L' '));
  EXPECT_EQ(m[1].str(), expectedCpu);

  MEMORYSTATUSEX memory = {};
  memory.dwLength = sizeof memory;
  GlobalMemoryStatusEx(&memory);
  // Totals must match exactly. The available amounts change between reads, so they are only
  // bounded by the totals.
  EXPECT_EQ(std::stoull(m[3].str()), Mebibytes(memory.ullTotalPhys));
  EXPECT_LE(std::stoull(m[2].str()), std::stoull(m[3].str()));
  EXPECT_EQ(std::stoull(m[5].str()), Mebibytes(memory.ullTotalPageFile));
  EXPECT_LE(std::stoull(m[4].str()), std::stoull(m[5].str()));

  OSVERSIONINFOW version = {};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionExW(&version);
  DWORD major = version.dwMajorVersion, minor = version.dwMinorVersion, ntBuild = 0;
  // GetVersionExW can report a lower major and minor version for a process without a compatibility
  // manifest. The ntdll numbers replace them when that export exists.
  auto numbers = reinterpret_cast<void(WINAPI*)(DWORD*, DWORD*, DWORD*)>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetNtVersionNumbers")));
  if (numbers != nullptr) numbers(&major, &minor, &ntBuild);
  EXPECT_EQ(std::stoul(m[7].str()), major);
  EXPECT_EQ(std::stoul(m[8].str()), minor);
  // The build is GetVersionExW's, not ntdll's (which carries flag bits).
  EXPECT_EQ(std::stoul(m[9].str()), version.dwBuildNumber);
  // The system name is the Windows name followed directly by the service pack text, with no
  // separator.
  EXPECT_EQ(m[6].str(),
            std::wstring(WindowsName(major, minor, version.dwBuildNumber)) + version.szCSDVersion);

  EXPECT_EQ(std::stoi(m[10].str()), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(std::stoi(m[11].str()), GetSystemMetrics(SM_CYSCREEN));
  // LanguageName ends in \r\n, which the group leaves out.
  EXPECT_EQ(m[12].str() + L"\r\n", LanguageName(GetUserDefaultLangID()));
}

TEST(SystemBanner, NullTextWritesOnlyTheMemoryStatusLine) {
  TempDir dir;
  {
    // systemInfo 0 writes no banner, so the file should hold only what the null texts write.
    LogFileImpl log((dir / L"Log.txt").c_str(), /*systemInfo=*/0, 0, 0);
    log.Log(nullptr);
    log.Log(nullptr);
  }
  std::wstring text = LogText(dir / L"Log.txt");
  std::wsmatch m;
  ASSERT_TRUE(std::regex_search(text, m, kMemoryLine)) << text;
  EXPECT_EQ(m.position(0), 0);
  // Each null text writes the memory line alone, with no record header.
  EXPECT_EQ(text, m.str() + m.str()) << "two memory lines and nothing else";
}

// The banner heads every file the engine starts or empties (new, archived at
// open, oversized at open, rotated), and never goes into a log it reopens
// with content.
TEST(SystemBanner, HeadsEveryNewOrEmptiedFileOnly) {
  const std::wstring header = L"-------------------Your System-------------------\r\n";
  const std::wstring footer = L"-------------------------------------------------\r\n\r\n";
  constexpr uint64_t kLimit = LogFileImpl::kRotationLimit;
  struct {
    const char* what;
    // Written as single-byte 'p' characters, which read back as UTF-16 units of 0x7070.
    uint64_t previousBytes;  // of a log already there; 0 for none
    int archiveOnOpen;
    bool crossLimit;  // a record takes the file past the rotation limit
    bool banner;
  } const cases[] = {
      {"new file", 0, 0, false, true},
      {"reopened with content", 100, 0, false, false},
      {"archived at open", 100, 1, false, true},
      {"oversized at open", kLimit + 1, 0, false, true},
      {"rotated", kLimit - 10, 0, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::filesystem::path path = dir / L"Log.txt";
    if (c.previousBytes > 0) {
      std::ofstream out(path, std::ios::binary);
      out << std::string(static_cast<size_t>(c.previousBytes), 'p');
    }
    {
      LogFileImpl log(path.c_str(), /*systemInfo=*/1, c.archiveOnOpen, 0);
      ASSERT_TRUE(log.IsOpen());
      if (c.crossLimit) log.Log(std::wstring(100, L'm').c_str());
      log.Log(L"after");
    }
    std::wstring text = qktest::ReadUnits(path);
    size_t start = text.find(header);
    if (!c.banner) {
      EXPECT_EQ(start, std::wstring::npos);
      // The old content, the mark of this opening, then the record.
      size_t kept = static_cast<size_t>(c.previousBytes / 2);
      ASSERT_GT(text.size(), kept + 1);
      EXPECT_EQ(text.substr(0, kept), std::wstring(kept, L'\x7070'));
      // Reopening appends a fresh byte-order mark after the kept content.
      EXPECT_EQ(text[kept], L'\xFEFF');
      // The rest is not split into lines, so the message keeps its line end.
      EXPECT_EQ(qktest::MessageOf(text.substr(kept + 1)), L"after\r\n");
      continue;
    }
    // For the rotated case this is the new file at the path, which the banner heads again.
    EXPECT_EQ(start, 1u) << "right after the byte-order mark";
    EXPECT_EQ(text[0], L'\xFEFF');
    EXPECT_EQ(text.find(header, start + 1), std::wstring::npos) << "one banner only";
    size_t end = text.find(footer);
    ASSERT_NE(end, std::wstring::npos);
    std::wstring rest = text.substr(end + footer.size());
    ASSERT_FALSE(rest.empty());
    // Records begin with '#', so the record directly follows the footer.
    EXPECT_EQ(rest[0], L'#');
    EXPECT_EQ(qktest::MessageOf(rest), L"after\r\n");
  }
}

// Minimal DXGI objects: counted references, everything else refused.
template <class Interface>
class FakeObject : public Interface {
 public:
  // Refusing every interface keeps the code under test limited to the methods these fakes define.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The count starts at 1 for the creator's reference. Release never frees, because the fakes live
  // on the stack, so the count shows leaked or extra releases.
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references); }
  ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(--references); }
  HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

  long references = 1;
};

class FakeAdapter : public FakeObject<IDXGIAdapter> {
 public:
  FakeAdapter(const std::wstring& description, UINT deviceId, bool describes = true)
      : describes_(describes) {
    // Copies at most 128 units into the zeroed array. Shorter text stays terminated, and text of
    // exactly 128 units does not.
    wmemcpy(desc_.Description, description.c_str(),
            std::min<size_t>(description.size(), sizeof desc_.Description / sizeof(WCHAR)));
    desc_.DeviceId = deviceId;
  }
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT, IDXGIOutput** out) override {
    *out = nullptr;
    return DXGI_ERROR_NOT_FOUND;
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
    // Lets a test check that an adapter whose description fails is skipped.
    if (!describes_) return E_FAIL;
    *desc = desc_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override {
    return DXGI_ERROR_UNSUPPORTED;
  }

 private:
  DXGI_ADAPTER_DESC desc_ = {};
  bool describes_;
};

// Hands out its adapters by index; a null entry refuses that index.
class FakeFactory : public FakeObject<IDXGIFactory> {
 public:
  explicit FakeFactory(std::vector<FakeAdapter*> adapters) : adapters_(std::move(adapters)) {}
  HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** out) override {
    // Counts failing calls too, so a test can see where enumeration stopped.
    ++enumerations;
    *out = nullptr;
    if (index >= adapters_.size() || adapters_[index] == nullptr) return DXGI_ERROR_NOT_FOUND;
    // Adds a reference as a real factory does, so the caller must release each adapter it gets.
    adapters_[index]->AddRef();
    *out = adapters_[index];
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*,
                                            IDXGISwapChain**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override {
    return E_NOTIMPL;
  }

  int enumerations = 0;

 private:
  std::vector<FakeAdapter*> adapters_;
};

TEST(DisplayAdapterLines, OneLinePerKnownVendorAndEveryReferenceReleased) {
  FakeAdapter nvidia(L"NVIDIA GeForce RTX 3060", 9476);
  FakeAdapter software(L"Microsoft Basic Render Driver", 140);
  FakeAdapter intel(L"Intel(R) UHD Graphics 630", 16018);
  FakeAdapter undescribed(L"AMD Radeon RX 6600", 29695, /*describes=*/false);
  FakeAdapter beyondHole(L"NVIDIA Quadro", 1);
  FakeFactory factory({&nvidia, &software, &intel, &undescribed, nullptr, &beyondHole});

  // Only the NVIDIA and Intel adapters give lines. The basic render driver is left out, and the
  // AMD adapter fails GetDesc.
  EXPECT_EQ(DisplayAdapterLines(&factory),
            L"DisplayCardInfo: adapter[NVIDIA GeForce RTX 3060] ,deviceid[9476] \n"
            L"DisplayCardInfo: adapter[Intel(R) UHD Graphics 630] ,deviceid[16018] \n");
  // Indices 0 to 3 succeed, and index 4 is null, so the adapter after the hole is never asked for.
  EXPECT_EQ(factory.enumerations, 5) << "enumeration stops at the first refused index";
  // DisplayAdapterLines releases the one reference the factory started with.
  EXPECT_EQ(factory.references, 0) << "the caller's reference is released";
  for (FakeAdapter* adapter : {&nvidia, &software, &intel, &undescribed, &beyondHole})
    EXPECT_EQ(adapter->references, 1);
}

TEST(DisplayAdapterLines, NoAdaptersAndFullLengthDescriptions) {
  FakeFactory empty({});
  // A single enumeration at index 0 fails, and that gives an empty text.
  EXPECT_EQ(DisplayAdapterLines(&empty), L"");
  EXPECT_EQ(empty.references, 0);
  EXPECT_EQ(DisplayAdapterLines(nullptr), L"");

  // A description that fills its whole array has no terminator.
  std::wstring full = L"NVIDIA " + std::wstring(121, L'x');
  // Seven units of prefix plus 121 fill the 128-unit description array exactly.
  ASSERT_EQ(full.size(), 128u);
  FakeAdapter wide(full, 7);
  FakeFactory one({&wide});
  // All 128 units appear and nothing past the array does, so the length is bounded by the array
  // rather than by a terminator.
  EXPECT_EQ(DisplayAdapterLines(&one), L"DisplayCardInfo: adapter[" + full + L"] ,deviceid[7] \n");
}

}  // namespace
