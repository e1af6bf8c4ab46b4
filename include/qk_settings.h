/* QK_Log: process-wide settings, display adapter queries and decode memory
 * estimation.
 *
 * Settings: the modules of the process hand each other folders, Direct3D
 * devices, mode codes and a lock through these getters and setters. The
 * library stores the values and hands them back; it never interprets them.
 * Every value starts at its default when the library is loaded and keeps the
 * last value set until it is unloaded; nothing is persisted.
 *
 * Adapter queries: GetD3D11DeviceInfo and GetD3D9DeviceInfo describe the
 * display adapter behind a Direct3D device once and answer later questions
 * about the same device (the same address) from a table of 32 records. The
 * records belong to the library and stay valid until it is unloaded; callers
 * read them and never free them. Devices are passed untyped (an ID3D11Device*
 * or an IDirect3DDevice9*); the library does not reference-count them.
 *
 * QKLogInit (qk_log.h) clears the adapter table, each time it is called and
 * without the table's lock: every record handed out before then reads as
 * zeros from then on, and the slots used so far are not used again (the 32
 * count for the whole process). Call QKLogInit before any adapter query, and
 * never while another thread queries.
 *
 * Thread safety: every function may be called from any thread. Path settings
 * are serialised against each other; the other values are single loads and
 * stores. The D3D lock is only handed out: the library never takes it. */
#ifndef QK_SETTINGS_H
#define QK_SETTINGS_H

#include "qk_export.h"

#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The display adapter behind a Direct3D device. Other modules read the fields
 * directly: their order and widths are part of the interface (1056 bytes). */
typedef struct D3DDeviceInfo {
  unsigned int VendorId;                     /* PCI vendor ID */
  unsigned int DeviceId;                     /* PCI device ID */
  unsigned long long DedicatedVideoMemory;   /* bytes; 0 when DXGI did not say */
  unsigned long long DedicatedSystemMemory;  /* bytes; 0 when DXGI did not say */
  unsigned long long SharedSystemMemory;     /* bytes; 0 when DXGI did not say */
  char Description[512];                     /* adapter name, ANSI code page */
  char DeviceName[512];                      /* display device name (Direct3D 9 only) */
} D3DDeviceInfo;

/* ---- Folders. Output buffers are unsized: the caller supplies the room
 * stated for each; a null output buffer is ignored. ---- */

/* The folder that holds QK_Log.dll, without a trailing backslash (512 units). */
QK_API void GetAppPath(QKWChar* out);

/* Sets the resource folder. Refused (the message "SetAppResourcePath os
 * version > 10.9" on standard output, the old value kept) when path is null or
 * empty, when length is above 1024, or when path is longer than length units. */
QK_API void SetAppResourcePath(const QKWChar* path, int length);
/* The resource folder, or the library folder while none is set (2048 units). */
QK_API void GetAppResourcePath(QKWChar* out);

/* Null, empty and paths of 1536 units or more are ignored (the old value stays). */
QK_API void SetFontCachePath(const QKWChar* path);
/* The font cache folder, empty if never set (1536 units). */
QK_API void GetFontCachePath(QKWChar* out);

/* Any length; null and empty are ignored. */
QK_API void SetProtectedPath(const QKWChar* path);
/* With a null buffer: the folder's length in units (0 if never set). Else
 * copies the folder with its terminator and returns its length, or returns -1
 * when the folder is empty or capacity (units, terminator included) is too small. */
QK_API int GetProtectedPath(QKWChar* buffer, int capacity);

/* ---- Codes the library only stores. Null output pointers are ignored. ---- */

QK_API void SetGpuEncodeType(int a, int b, int c);
QK_API void GetGpuEncodeType(int* a, int* b, int* c);        /* 0, 0, 0 at start */
QK_API void SetInterBlackList(int value);
QK_API int GetInterBackList(void);                          /* 0 at start */
QK_API void SetZOVCurrentOpenclWhichAPI(int value);
QK_API void GetZOVCurrentOpenclWhichAPI(int* out);           /* -1 at start */
/* 0 resets the speed to 1; any other value is added to it. */
QK_API void SetPlaydumpSpeed(int value);
QK_API int GetPlaydumpSpeed(void);                          /* 1 at start */
QK_API void SetWinAtiVideoCardType(int value);
QK_API int GetWinAtiVideoCardType(void);                     /* -1 at start */

/* ---- Direct3D devices for OpenCL interoperation (stored, not owned). ---- */

/* Stores the IDirect3DDevice9 and marks the Direct3D 9 device as given, for
 * good (also when device is null). */
QK_API void SetOpenclD3D9Device(void* device);
/* Writes the stored device (null if none) through out. Once a device was
 * given, each call also writes "    Info: [QK_Log-QK_Log] GetOpenclD3D9Device,
 * From ZOV" to the process log. */
QK_API void GetOpenclD3D9Device(void** out);
/* True while the stored Direct3D 9 device is null. */
QK_API bool UseDefaultD3D9Ex(void);
QK_API void SetOpenclD3D10Device(void* device);
QK_API void GetOpenclD3D10Device(void** out);
QK_API void SetOpenclD3D11Device(void* device);  /* an ID3D11Device */
QK_API void GetOpenclD3D11Device(void** out);

/* ---- Adapter queries. ---- */

/* The adapter behind an ID3D11Device, or null (null device, no DXGI adapter,
 * or 32 other devices already described). */
QK_API D3DDeviceInfo* GetD3D11DeviceInfo(void* device);
/* The adapter behind an IDirect3DDevice9, or null. DXGI, when present, refines
 * the name and supplies the memory sizes. */
QK_API D3DDeviceInfo* GetD3D9DeviceInfo(void* device);
/* The adapter behind the stored Direct3D 9 device when one was given and is
 * non-null, else behind the stored Direct3D 11 device, else null. */
QK_API D3DDeviceInfo* GetAppSettingDeviceInfo(void);
/* The vendor ID of GetAppSettingDeviceInfo's record, or 65535 without one. */
QK_API unsigned int GetAppSettingVendorID(void);

/* ---- Decode memory. ---- */

/* Estimated megabytes to decode one stream: dwFourcc is the codec code packed
 * as MAKEFOURCC does ("avc1", "HEVC", "AV01", "VP9 ", ...); bit depths above 8
 * double the estimate. 0 for an unknown codec. Logs the estimate. */
QK_API int GetDecodeMemSize(unsigned int dwFourcc, int width, int height, int bitDepth);
/* When free physical memory is below thresholdMB, or force is non-zero: trims
 * the working set, waits 200 ms, logs the memory figures and returns 1.
 * Otherwise returns 0 at once. */
QK_API int IsNeedProcessMemorySize(int force, unsigned int thresholdMB);

#ifdef __cplusplus
} /* extern "C" */
#endif

#if QK_CXX_API
#include <mutex>

/* The process-wide lock for modules that share the stored Direct3D devices;
 * always the same mutex. They lock and unlock it themselves. */
extern "C" QK_API std::mutex* GetD3DLock(void);
#else
/* The process-wide D3D lock, a C++ std::mutex of the library's runtime. */
QK_EXTERN_C QK_API void* GetD3DLock(void);
#endif /* QK_CXX_API */

#endif /* QK_SETTINGS_H */
