# cmake --install lays out bin/QK_Log.dll, lib/libQK_Log.dll.a, include/ and a
# CMake package, so a consumer writes find_package(QK_Log) and links QK_Log::QK_Log.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS QK_Log EXPORT QK_LogTargets
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT QK_LogTargets NAMESPACE QK_Log::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QK_Log)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/QK_LogConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/QK_LogConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QK_Log)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/QK_LogConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/QK_LogConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/QK_LogConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QK_Log)

# Beside the MinGW import library: the C exports as a .def and as an
# MSVC-format import library (when llvm-dlltool was there to make it); beside
# the stripped release DLL, its debug info.
install(FILES ${QKLOG_DEF} DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${QKLOG_MSVC_LIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} OPTIONAL)
if(QKLOG_STRIP_DLL)
  install(FILES $<TARGET_FILE:QK_Log>.debug DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The release step: a dump of this release can only be named with this
  # build's DLL and debug file, so both go into the symbol store, with the
  # editor's own binaries of the same release.
  install(CODE "message(STATUS \"Keep this release's symbols: qklog symbols add STORE \${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/QK_Log.dll <the editor's EXE and DLL files> (QK_Log.dll.debug is filed with the DLL)\")")
endif()
# The cross toolchain file consumers configure with, beside the package files.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/QK_Log)
