/*
 * Arms the client sender from a profile file's settings and answers the client's callback with the
 * files of the process log folder. The first Init remembers the file, so that Reset can rebuild
 * the sender with new flags. The hook and the attachment list are static because the client calls
 * back through a plain function pointer. A count request fills the list that the later path
 * requests index into.
 */
#include "crash_client/bugsplat_proxy.h"

#include <windows.h>

#include <cstdint>
#include <cwchar>
#include <cstdlib>

#include "base/folder_scan.h"
#include "base/library_folder.h"
#include "crash_client/client_abi.h"
#include "crash_client/client_sender.h"

namespace {

constexpr wchar_t kSection[] = L"bug_splat";
// GetPrivateProfileStringW truncates longer values to fit, so one value holds at most 259 units.
constexpr DWORD kSettingUnits = 260;

}  // namespace

BugSplatProxy::Hook BugSplatProxy::hook_ = nullptr;
std::vector<std::wstring> BugSplatProxy::attachments_;

BugSplatProxy::~BugSplatProxy() = default;

BugSplatProxy& TheBugSplatProxy() {
  static BugSplatProxy proxy;
  return proxy;
}

std::wstring BugSplatProxy::ReadSetting(const wchar_t* settingsFile, const wchar_t* key) {
  wchar_t value[kSettingUnits] = {};
  // The empty default turns a missing key into an empty string, which Init treats as unset.
  GetPrivateProfileStringW(kSection, key, L"", value, kSettingUnits, settingsFile);
  return value;
}

bool BugSplatProxy::Init(const wchar_t* settingsFile, unsigned int reportFlags) {
  // An empty name would make the profile functions look for a file of their
  // own choosing.
  if (settingsFile == nullptr || settingsFile[0] == L'\0') return false;
  // Only the first file is remembered; Reset always rebuilds from it.
  if (settingsPath_.empty()) settingsPath_ = settingsFile;

  std::wstring product = ReadSetting(settingsFile, L"product_name");
  std::wstring version = ReadSetting(settingsFile, L"product_version");
  std::wstring database = ReadSetting(settingsFile, L"database_name");
  std::wstring mail = ReadSetting(settingsFile, L"mail");
  std::wstring fullDump = ReadSetting(settingsFile, L"fulldump");
  if (product.empty() || version.empty() || database.empty()) return false;

  sender_ = ClientSender::Create(database.c_str(), product.c_str(), version.c_str(), reportFlags);
  if (sender_ == nullptr) return false;
  sender_->SetDefaultUserEmail(mail.c_str());
  sender_->SetCallback(&BugSplatProxy::OnSenderCallback);
  // _wtoi reads the value as a decimal integer: 0 or non-numeric text disables, any other number
  // enables, and an empty value leaves the client's default.
  if (!fullDump.empty()) sender_->EnableFullMemoryDumpAndExit(_wtoi(fullDump.c_str()) != 0);
  return true;
}

void BugSplatProxy::Reset(int reportFlags) {
  delete sender_;
  sender_ = nullptr;
  // -2 disarms: the proxy stays without a sender.
  if (reportFlags == -2) return;
  Init(settingsPath_.c_str(), static_cast<unsigned int>(reportFlags));
}

void BugSplatProxy::CreateReport() {
  if (hook_ != nullptr) hook_();
  if (sender_ != nullptr) sender_->CreateReport();
}

bool BugSplatProxy::SetHook(Hook hook) {
  hook_ = hook;
  return true;
}

int BugSplatProxy::CollectFiles(const std::wstring& folder) {
  attachments_.clear();
  ScanFolder((folder + L"*.*").c_str(), [&folder](const wchar_t* name, bool isFolder) {
    if (!isFolder) attachments_.push_back(folder + name);
  });
  return static_cast<int>(attachments_.size());
}

bool BugSplatProxy::OnSenderCallback(unsigned int code, void* value1, void* value2) {
  if (code == kClientCountRequest) {
    if (value1 == nullptr) return false;
    int count = CollectFiles(LogFolder());
    if (count == 0) return false;
    *static_cast<uint32_t*>(value1) = static_cast<uint32_t>(count);
    return true;
  }
  if (code != kClientPathRequest) return false;

  if (hook_ != nullptr) hook_();
  // The file number is the low 32 bits of value2, signed, counted from 1.
  auto number = static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value2)));
  if (value1 == nullptr || number < 1 || static_cast<size_t>(number) > attachments_.size())
    return false;
  const std::wstring& path = attachments_[static_cast<size_t>(number) - 1];
  // A path that does not fit the block is refused before anything is
  // allocated: the client gets nothing to free.
  if (path.size() >= kClientPathUnits) return false;

  HGLOBAL block = GlobalAlloc(GMEM_FIXED, kClientPathUnits * sizeof(wchar_t));
  if (block == nullptr) return false;
  *static_cast<HGLOBAL*>(value1) = block;
  auto* text = static_cast<wchar_t*>(GlobalLock(block));
  if (text == nullptr) return false;
  // The size check above leaves room for the terminator in the 260-unit block.
  wcscpy_s(text, kClientPathUnits, path.c_str());
  GlobalUnlock(block);
  return true;
}
