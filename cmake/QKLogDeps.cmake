# Third-party code, installed on the machine by scripts/setup.sh, never copied
# into the repository.

# scripts/setup.sh and CMake read the same environment variable.
if(DEFINED ENV{QKLOG_DEPS_DIR})
  set(qklog_default_deps_dir $ENV{QKLOG_DEPS_DIR})
else()
  set(qklog_default_deps_dir /opt/qklog-deps)
endif()
set(QKLOG_DEPS_DIR "${qklog_default_deps_dir}" CACHE PATH "Where scripts/setup.sh unpacks source dependencies")

if(WIN32 OR QKLOG_FUZZ)
  # TinyXML from Debian's patched source package, compiled with the cross
  # compiler, or with the fuzzing build's instrumentation so that coverage and
  # the sanitizers reach into the parser.
  set(tinyxml_dir ${QKLOG_DEPS_DIR}/tinyxml)
  if(NOT EXISTS ${tinyxml_dir}/tinyxml.h)
    message(FATAL_ERROR "TinyXML sources not found in ${tinyxml_dir}: run scripts/setup.sh")
  endif()
  add_library(tinyxml STATIC
    ${tinyxml_dir}/tinyxml.cpp ${tinyxml_dir}/tinystr.cpp
    ${tinyxml_dir}/tinyxmlerror.cpp ${tinyxml_dir}/tinyxmlparser.cpp)
  target_compile_definitions(tinyxml PUBLIC TIXML_USE_STL)
  target_include_directories(tinyxml SYSTEM PUBLIC ${tinyxml_dir})
  target_compile_options(tinyxml PRIVATE -w)
  # Inside the DLL: its frames get file and line from QK_Log.dll.debug too.
  target_link_libraries(tinyxml PRIVATE qklog_release_debug_info)
  set_target_properties(tinyxml PROPERTIES POSITION_INDEPENDENT_CODE ON)
else()
  find_path(TINYXML_INCLUDE_DIR tinyxml.h REQUIRED)
  find_library(TINYXML_LIBRARY tinyxml REQUIRED)
  add_library(tinyxml UNKNOWN IMPORTED)
  set_target_properties(tinyxml PROPERTIES
    IMPORTED_LOCATION ${TINYXML_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${TINYXML_INCLUDE_DIR}
    INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
endif()

# libzip for qklog triage's zip uploads: Debian's libzip-dev natively; for the
# cross build, Debian's source package compiled with the cross compiler as a
# static library over MinGW-w64's zlib (libz-mingw-w64-dev), with no
# encryption, bzip2 or lzma: uploads are plain deflated zips.
if(WIN32)
  set(libzip_dir ${QKLOG_DEPS_DIR}/libzip)
  if(NOT EXISTS ${libzip_dir}/lib/zip.h)
    message(FATAL_ERROR "libzip sources not found in ${libzip_dir}: run scripts/setup.sh")
  endif()
  find_library(QKLOG_MINGW_ZLIB NAMES libz.a REQUIRED)
  find_path(QKLOG_MINGW_ZLIB_INCLUDE zlib.h REQUIRED)
  include(ExternalProject)
  # The toolchain file may have been named relative to the source folder.
  get_filename_component(libzip_toolchain ${CMAKE_TOOLCHAIN_FILE} ABSOLUTE BASE_DIR ${CMAKE_SOURCE_DIR})
  set(libzip_prefix ${CMAKE_BINARY_DIR}/libzip)
  ExternalProject_Add(libzip_cross
    SOURCE_DIR ${libzip_dir}
    BINARY_DIR ${libzip_prefix}/build
    INSTALL_DIR ${libzip_prefix}
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${libzip_toolchain}
      -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
      -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}
      -DBUILD_SHARED_LIBS=OFF
      -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF
      -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF
      -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
      -DZLIB_LIBRARY=${QKLOG_MINGW_ZLIB} -DZLIB_INCLUDE_DIR=${QKLOG_MINGW_ZLIB_INCLUDE}
    BUILD_BYPRODUCTS <INSTALL_DIR>/lib/libzip.a
    EXCLUDE_FROM_ALL ON)
  file(MAKE_DIRECTORY ${libzip_prefix}/include)
  add_library(qklog_libzip STATIC IMPORTED GLOBAL)
  set_target_properties(qklog_libzip PROPERTIES
    IMPORTED_LOCATION ${libzip_prefix}/lib/libzip.a
    INTERFACE_INCLUDE_DIRECTORIES ${libzip_prefix}/include
    INTERFACE_COMPILE_DEFINITIONS ZIP_STATIC
    INTERFACE_LINK_LIBRARIES "${QKLOG_MINGW_ZLIB};advapi32")
  add_dependencies(qklog_libzip libzip_cross)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_library(qklog_libzip INTERFACE)
  target_link_libraries(qklog_libzip INTERFACE PkgConfig::LIBZIP)
endif()

# nlohmann/json (header-only, Debian's nlohmann-json3-dev) for the support
# tool's JSON. The set-up script gives its headers a folder of their own, so
# that the cross compiler never sees the host's /usr/include.
set(QKLOG_JSON_INCLUDE_DIR ${QKLOG_DEPS_DIR}/json/include)
if(NOT EXISTS ${QKLOG_JSON_INCLUDE_DIR}/nlohmann/json.hpp)
  message(FATAL_ERROR "nlohmann/json.hpp not found in ${QKLOG_JSON_INCLUDE_DIR}: run scripts/setup.sh")
endif()

if(QKLOG_BUILD_TESTS)
  if(WIN32)
    # GoogleTest from Debian's sources, built with the cross compiler.
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
  else()
    find_package(GTest REQUIRED)
  endif()
  include(GoogleTest)
endif()
