# After the link: the release DLL loses its debug info to QK_Log.dll.debug
# (linked through .gnu_debuglink), and QK_Log.def with the C exports and an
# MSVC-format import library QK_Log.lib are written beside libQK_Log.dll.a,
# for modules built with MSVC, clang-cl or clang for the MSVC ABI.
find_program(QKLOG_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT QKLOG_LLVM_DLLTOOL)
  message(STATUS "llvm-dlltool not found: no QK_Log.lib (scripts/setup.sh installs it)")
  set(QKLOG_LLVM_DLLTOOL "")
endif()
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "no objcopy for the target found")
endif()

if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT CMAKE_BUILD_TYPE)
  set(QKLOG_STRIP_DLL OFF)
else()
  set(QKLOG_STRIP_DLL ON)
endif()

set(QKLOG_LINKER_DEF ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.all-exports.def)
set(QKLOG_DEF ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.def)
set(QKLOG_MSVC_LIB ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.lib)
target_link_options(QK_Log PRIVATE -Wl,--output-def,${QKLOG_LINKER_DEF})
add_custom_command(TARGET QK_Log POST_BUILD
  COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:QK_Log> -DOBJCOPY=${CMAKE_OBJCOPY}
          -DSTRIP=${QKLOG_STRIP_DLL} -DLINKER_DEF=${QKLOG_LINKER_DEF} -DDEF=${QKLOG_DEF}
          -DLIB=${QKLOG_MSVC_LIB} -DDLLTOOL=${QKLOG_LLVM_DLLTOOL}
          -P ${CMAKE_CURRENT_LIST_DIR}/QKLogPostLink.cmake
  BYPRODUCTS ${QKLOG_DEF} ${QKLOG_MSVC_LIB}
  VERBATIM)
