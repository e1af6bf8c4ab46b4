/* QK_Log export macros and the wide-string type of the interface.
 *
 * Every exported function of QK_Log is declared with QK_API (C linkage where
 * the family header says so). Wide strings cross the interface as
 * NUL-terminated UTF-16: pointers to 16-bit units (QKWChar). On Windows these
 * are the same bits as wchar_t, but a distinct type. */
#ifndef QK_EXPORT_H
#define QK_EXPORT_H

#if defined(_WIN32)
#  if defined(QKLOG_BUILDING)
#    define QK_API __declspec(dllexport)
#  elif defined(QKLOG_STATIC)
#    define QK_API
#  else
#    define QK_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define QK_API __attribute__((visibility("default")))
#else
#  define QK_API
#endif

#ifdef __cplusplus
#  define QK_EXTERN_C extern "C"
#else
#  define QK_EXTERN_C
#endif

/* One UTF-16 code unit. */
typedef unsigned short QKWChar;

#endif /* QK_EXPORT_H */
