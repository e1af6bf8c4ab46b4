// The crash-reporting client as the bridge binds to it at run time: the DLL,
// the members of its MiniDmpSender class under the names this library's
// compiler decorates them with, and the room one object takes. The bridge
// allocates that room and has the client construct and destroy the object in
// it, so no memory crosses between the two modules' heaps. The test stand-in
// of the client builds against this header too.
#pragma once

#include <cstddef>

constexpr wchar_t kClientModuleName[] = L"BugSplat64.dll";

// At least sizeof(MiniDmpSender) of any client the bridge is to bind.
constexpr std::size_t kClientObjectBytes = 1024;
constexpr std::size_t kClientObjectAlign = 16;

// MiniDmpSender(unsigned short const*, unsigned short const*,
//               unsigned short const*, unsigned short const*, unsigned long)
constexpr char kClientConstructor[] = "_ZN13MiniDmpSenderC1EPKtS1_S1_S1_m";
// virtual ~MiniDmpSender(), the complete-object destructor (no delete).
constexpr char kClientDestructor[] = "_ZN13MiniDmpSenderD1Ev";
// void setDefaultUserEmail(unsigned short const*)
constexpr char kClientSetDefaultUserEmail[] = "_ZN13MiniDmpSender19setDefaultUserEmailEPKt";
// void setCallback(bool (*)(unsigned int, void*, void*))
constexpr char kClientSetCallback[] = "_ZN13MiniDmpSender11setCallbackEPFbjPvS0_E";
// bool enableFullMemoryDumpAndExit(bool)
constexpr char kClientEnableFullMemoryDump[] =
    "_ZN13MiniDmpSender27enableFullMemoryDumpAndExitEb";
// void createReport()
constexpr char kClientCreateReport[] = "_ZN13MiniDmpSender12createReportEv";

// The callback protocol: the client asks for the number of extra files
// (value1: unsigned 32-bit count to fill), then for each file's path (value1:
// HGLOBAL to fill with a block of kClientPathUnits UTF-16 units, which the
// client frees; value2: the file number from 1).
constexpr unsigned int kClientCountRequest = 0x100;
constexpr unsigned int kClientPathRequest = 0x1101;
constexpr std::size_t kClientPathUnits = 260;
