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
