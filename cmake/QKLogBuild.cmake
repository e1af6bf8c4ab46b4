# Build helpers shared by every subsystem's CMakeLists.

add_library(qklog_warnings INTERFACE)
target_compile_options(qklog_warnings INTERFACE -Wall -Wextra)

if(NOT WIN32 AND QKLOG_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=address,undefined)
endif()
if(QKLOG_FUZZ)
  # Coverage for libFuzzer everywhere, TinyXML included; only the fuzz targets
  # link libFuzzer itself (tests/fuzz).
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# qklog_sources(PORTABLE <files>... WINDOWS <files>...)
# Adds a subsystem's files to the core library. PORTABLE files include no
# Windows header and are also built natively; WINDOWS files only in the cross build.
function(qklog_sources)
  cmake_parse_arguments(ARG "" "" "PORTABLE;WINDOWS" ${ARGN})
  set(files ${ARG_PORTABLE})
  if(WIN32)
    list(APPEND files ${ARG_WINDOWS})
  endif()
  list(TRANSFORM files PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  if(files)
    target_sources(qklog_core PRIVATE ${files})
  endif()
endfunction()

# qklog_test(<name> [PORTABLE] SOURCES <files>... [LIBS <libs>...] [DLL] [FIXTURE <name>])
# One GoogleTest program. PORTABLE programs are also built natively. DLL makes
# the program a process-scenario host (tests/support/scenario.h): its children
# load copies of QK_Log.dll. FIXTURE names a test fixture the tests need
# (made by a FIXTURES_SETUP test).
function(qklog_test name)
  cmake_parse_arguments(ARG "PORTABLE;DLL" "FIXTURE" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32 AND NOT ARG_PORTABLE)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE qklog_core qklog_test_support GTest::gtest ${ARG_LIBS})
  if(ARG_DLL)
    target_link_libraries(${name} PRIVATE qklog_scenario_main)
    add_dependencies(${name} QK_Log)
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
  endif()
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  endif()
  set(fixture)
  if(ARG_FIXTURE)
    set(fixture FIXTURES_REQUIRED ${ARG_FIXTURE})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${fixture})
endfunction()

# The real fault dumps the dump reader's tests and benchmark read: made under
# Wine by the cross build's make_fault_dumps test (tests/dump); a native build
# reads those of the cross build beside it (scripts/run-tests.sh builds that first).
# The demo's Log folder is kept the same way (tests/demo), for the picture of
# qklog report that the README shows.
if(WIN32)
  set(QKLOG_FAULT_DUMPS_DIR ${CMAKE_BINARY_DIR}/fault-dumps)
  set(QKLOG_DEMO_LOG_DIR ${CMAKE_BINARY_DIR}/demo-log)
else()
  set(QKLOG_CROSS_BUILD_DIR ${CMAKE_BINARY_DIR}/../cross CACHE PATH "The cross build whose fault dumps native tests read")
  set(QKLOG_FAULT_DUMPS_DIR ${QKLOG_CROSS_BUILD_DIR}/fault-dumps)
  set(QKLOG_DEMO_LOG_DIR ${QKLOG_CROSS_BUILD_DIR}/demo-log)
endif()
