# After the link: the release DLL loses its debug info to QK_Log.dll.debug
# (linked through .gnu_debuglink; qklog_shipped_binary), and QK_Log.def with
# the C exports and an MSVC-format import library QK_Log.lib are written beside libQK_Log.dll.a,
# for modules built with MSVC, clang-cl or clang for the MSVC ABI.
find_program(QKLOG_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
if(NOT QKLOG_LLVM_DLLTOOL)
  message(STATUS "llvm-dlltool not found: no QK_Log.lib (scripts/setup.sh installs it)")
  set(QKLOG_LLVM_DLLTOOL "")
endif()
set(QKLOG_LINKER_DEF ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.all-exports.def)
set(QKLOG_DEF ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.def)
set(QKLOG_MSVC_LIB ${CMAKE_CURRENT_BINARY_DIR}/QK_Log.lib)
target_link_options(QK_Log PRIVATE -Wl,--output-def,${QKLOG_LINKER_DEF})
qklog_shipped_binary(QK_Log POST_LINK_ARGS
  -DLINKER_DEF=${QKLOG_LINKER_DEF} -DDEF=${QKLOG_DEF} -DLIB=${QKLOG_MSVC_LIB} -DDLLTOOL=${QKLOG_LLVM_DLLTOOL}
  BYPRODUCTS ${QKLOG_DEF} ${QKLOG_MSVC_LIB})
get_target_property(QKLOG_STRIP_DLL QK_Log QKLOG_SPLIT_DEBUG)
