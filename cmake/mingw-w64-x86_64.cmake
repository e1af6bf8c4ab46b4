# Cross toolchain: Windows x86-64 with MinGW-w64 (posix thread model), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QKLOG_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER   ${QKLOG_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QKLOG_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER  ${QKLOG_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP      ${QKLOG_MINGW_PREFIX}-objdump CACHE FILEPATH "objdump for PE files")

set(CMAKE_FIND_ROOT_PATH /usr/${QKLOG_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# A consumer may search installed packages outside the sysroot (BOTH).
if(NOT CMAKE_FIND_ROOT_PATH_MODE_PACKAGE)
  set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
endif()
# Prefixes named in CMAKE_PREFIX_PATH hold Windows packages (QK_Log's own
# install, for one): make them roots too, so find_package searches them in ONLY
# mode while the host's Linux packages stay out of reach.
foreach(prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${prefix})
endforeach()
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" env_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${env_prefixes})
endif()
list(REMOVE_DUPLICATES CMAKE_FIND_ROOT_PATH)

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
endif()
