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

/* QK_CXX_API is 1 where the headers declare the exports that only the
 * library's own toolchain can bind (MinGW-w64 g++ with the posix thread
 * model): the classes and functions with GCC-decorated names, and
 * GetD3DLock's std::mutex. It is 0 in C, when the includer defines
 * QKLOG_C_API_ONLY, for the MSVC ABI (MSVC, clang-cl), and when the standard
 * library has no std::mutex (MinGW-w64 GCC 12's win32 thread model): a C++
 * file that calls only the C functions then compiles there too. */
#if defined(__cplusplus) && !defined(QKLOG_C_API_ONLY)
#  include <cstddef> /* brings in the standard library's configuration */
#  if (defined(_MSC_VER) && !defined(QKLOG_BUILDING)) || (defined(__GLIBCXX__) && !defined(_GLIBCXX_HAS_GTHREADS)) || \
      defined(_LIBCPP_HAS_NO_THREADS)
#    define QK_CXX_API 0
#  else
#    define QK_CXX_API 1
#  endif
#else
#  define QK_CXX_API 0
#endif

/* One UTF-16 code unit. */
typedef unsigned short QKWChar;

#endif /* QK_EXPORT_H */
