/*
 * Loads the crash-reporting client DLL at run time and drives one of its sender objects through
 * resolved member addresses. BindClient resolves all six members once and keeps them in g_client
 * only when every one is found. Each ClientSender holds the client's object inline; the client's
 * own constructor and destructor build and tear it down. Every call passes object_ where the
 * member expects this.
 */
#include "crash_client/client_sender.h"

#include <windows.h>

#include <new>
#include <string>

#include "base/library_folder.h"
#include "base/proc_address.h"
#include "base/wide_string.h"

namespace {

// The members take `this` first, as every x86-64 Windows member call does.
struct ClientApi {
  HMODULE module = nullptr;
  void (*construct)(void* self, const unsigned short* database, const unsigned short* product,
                    const unsigned short* version, const unsigned short* fourth,
                    unsigned long flags) = nullptr;
  void (*destroy)(void* self) = nullptr;
  void (*setDefaultUserEmail)(void* self, const unsigned short* mail) = nullptr;
  void (*setCallback)(void* self, SenderCallback callback) = nullptr;
  bool (*enableFullMemoryDumpAndExit)(void* self, bool enable) = nullptr;
  void (*createReport)(void* self) = nullptr;
};

ClientApi g_client;

template <class F>
bool Resolve(HMODULE module, const char* name, F* entry) {
  *entry = ProcAddress<F>(module, name);
  return *entry != nullptr;
}

// The client beside the library, as the settings file is: never a same-named
// DLL from the host's folder, the current folder or the PATH.
const ClientApi* BindClient() {
  // Once bound, the module is never freed and the entries are reused.
  if (g_client.module != nullptr) return &g_client;
  const wchar_t* folder = LibraryFolder();
  if (folder[0] == L'\0') return nullptr;
  std::wstring path = std::wstring(folder) + L"\\" + kClientModuleName;
  // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH also resolves the DLL's own dependencies from
  // its folder.
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return nullptr;
  ClientApi api;
  api.module = module;
  if (!Resolve(module, kClientConstructor, &api.construct) ||
      !Resolve(module, kClientDestructor, &api.destroy) ||
      !Resolve(module, kClientSetDefaultUserEmail, &api.setDefaultUserEmail) ||
      !Resolve(module, kClientSetCallback, &api.setCallback) ||
      !Resolve(module, kClientEnableFullMemoryDump, &api.enableFullMemoryDumpAndExit) ||
      !Resolve(module, kClientCreateReport, &api.createReport)) {
    // A client that lacks any member is unloaded and g_client stays unbound, so the next Create
    // retries.
    FreeLibrary(module);
    return nullptr;
  }
  g_client = api;
  return &g_client;
}

}  // namespace

ClientSender* ClientSender::Create(const wchar_t* database, const wchar_t* product,
                                   const wchar_t* version, unsigned long flags) {
  const ClientApi* client = BindClient();
  if (client == nullptr) return nullptr;
  ClientSender* sender = new (std::nothrow) ClientSender();
  if (sender == nullptr) return nullptr;
  // The object is built in the sender's own buffer; the fourth string is passed as null.
  client->construct(sender->object_, AsUtf16(database), AsUtf16(product), AsUtf16(version),
                    nullptr, flags);
  return sender;
}

// A ClientSender exists only after Create bound the client, so g_client.destroy is set.
ClientSender::~ClientSender() { g_client.destroy(object_); }

void ClientSender::SetDefaultUserEmail(const wchar_t* mail) {
  g_client.setDefaultUserEmail(object_, AsUtf16(mail));
}

void ClientSender::SetCallback(SenderCallback callback) { g_client.setCallback(object_, callback); }

bool ClientSender::EnableFullMemoryDumpAndExit(bool enable) {
  return g_client.enableFullMemoryDumpAndExit(object_, enable);
}

void ClientSender::CreateReport() { g_client.createReport(object_); }
