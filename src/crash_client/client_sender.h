// One MiniDmpSender of the crash-reporting client, BugSplat64.dll, which is
// loaded from the library's folder at the first Create and then stays loaded
// for the process.
#pragma once

#include "crash_client/client_abi.h"

using SenderCallback = bool (*)(unsigned int code, void* value1, void* value2);

class ClientSender {
 public:
  // Binds the client if it is not bound yet and has it construct a sender.
  // Null, with nothing constructed, when the client cannot be loaded, lacks
  // one of the members the bridge calls, or memory runs out; a later Create
  // tries to bind again.
  static ClientSender* Create(const wchar_t* database, const wchar_t* product,
                              const wchar_t* version, unsigned long flags);
  // Runs the client's destructor: its crash reporting is gone.
  ~ClientSender();

  ClientSender(const ClientSender&) = delete;
  ClientSender& operator=(const ClientSender&) = delete;

  void SetDefaultUserEmail(const wchar_t* mail);
  void SetCallback(SenderCallback callback);
  bool EnableFullMemoryDumpAndExit(bool enable);
  void CreateReport();

 private:
  ClientSender() = default;

  // The client's object lives here.
  alignas(kClientObjectAlign) unsigned char object_[kClientObjectBytes];
};
