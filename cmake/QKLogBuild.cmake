# Build helpers shared by every subsystem's CMakeLists.

add_library(qklog_warnings INTERFACE)
target_compile_options(qklog_warnings INTERFACE -Wall -Wextra)

# What a shipped binary (QK_Log.dll, qklog.exe) is compiled and linked with
# in the cross build: DWARF for its own objects (-g changes no code; the
# post-link step moves it into <binary>.debug, so the binary does not grow),
# and, for programs, a CodeView record from the linker's --build-id, so that
# dumps written by Windows name the build's debug file by its debug id.
# The DWARF names source files as the repository does ("src/log/process_log.cpp"),
# not by the folders of the machine that built them: the source folder drops
# out of every path, and the folder the compiler ran in (the build's top with
# Ninja, the target's folder with Makefiles) becomes empty, so that a relative
# name is read as it stands. GCC tries the last map given first. The
# assembler writes the line table's first folder itself (the one it runs in):
# it gets the same maps for the build's folders.
# -fdebug-prefix-map touches the debug information only, never the code.
add_library(qklog_release_debug_info INTERFACE)
if(WIN32)
  set(maps -g -fdebug-prefix-map=${PROJECT_SOURCE_DIR}/=)
  foreach(folder ${CMAKE_BINARY_DIR} $<TARGET_PROPERTY:BINARY_DIR>)
    list(APPEND maps -fdebug-prefix-map=${folder}= -Wa$<COMMA>--debug-prefix-map=${folder}=)
  endforeach()
  target_compile_options(qklog_release_debug_info INTERFACE "$<$<COMPILE_LANGUAGE:C,CXX>:${maps}>")
endif()

# qklog_shipped_binary(<target> [BUILD_ID] [POST_LINK_ARGS <-Dname=value>...] [BYPRODUCTS <files>...]):
# -g for the target's own sources, --build-id when asked, and after the link the split
# of its debug information into <file>.debug, linked through .gnu_debuglink
# (cmake/QKLogPostLink.cmake, which POST_LINK_ARGS are handed to), unless the
# build is a Debug build. The libraries it is made from link
# qklog_release_debug_info themselves.
function(qklog_shipped_binary target)
  if(NOT WIN32)
    return()
  endif()
  target_link_libraries(${target} PRIVATE qklog_release_debug_info)
  if(NOT CMAKE_OBJCOPY)
    message(FATAL_ERROR "no objcopy for the target found")
  endif()
  if(CMAKE_BUILD_TYPE STREQUAL "Debug" OR NOT CMAKE_BUILD_TYPE)
    set(split OFF)
  else()
    set(split ON)
  endif()
  set_property(TARGET ${target} PROPERTY QKLOG_SPLIT_DEBUG ${split})
  cmake_parse_arguments(ARG "BUILD_ID" "" "POST_LINK_ARGS;BYPRODUCTS" ${ARGN})
  # Not for QK_Log.dll: the record MinGW's linker writes names no PDB, and
  # Wine's debug-help library, writing a dump of a process that holds such a
  # module, can crash in its clean-up (seen with the DLL's fault files in the
  # fallback folder), so the dump the DLL exists to write would be lost.
  if(ARG_BUILD_ID)
    target_link_options(${target} PRIVATE -Wl,--build-id)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DBINARY=$<TARGET_FILE:${target}> -DOBJCOPY=${CMAKE_OBJCOPY} -DSTRIP=${split}
            ${ARG_POST_LINK_ARGS} -P ${PROJECT_SOURCE_DIR}/cmake/QKLogPostLink.cmake
    BYPRODUCTS ${ARG_BYPRODUCTS}
    VERBATIM)
endfunction()

if(NOT WIN32 AND QKLOG_TSAN)
  # ThreadSanitizer cannot share a program with AddressSanitizer: it has a
  # build of its own (scripts/run-tests.sh), and a report fails the test.
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT WIN32 AND QKLOG_SANITIZE)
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

# qklog_tool_sources(<files>...)
# Portable files of a subsystem that the support tool needs beyond the DLL's
# exports: qklog.exe calls QK_Log.dll, not the core, so on Windows these are
# compiled again into qklog_tool_core (src/base) for it. Natively the tool
# links the core itself.
function(qklog_tool_sources)
  if(WIN32)
    list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE files)
    target_sources(qklog_tool_core PRIVATE ${files})
  endif()
endfunction()

# qklog_test(<name> [PORTABLE] [THREADS] SOURCES <files>... [LIBS <libs>...] [DLL] [FIXTURE <name>])
# One GoogleTest program. PORTABLE programs are also built natively; THREADS
# programs (portable ones that run many threads) also in the ThreadSanitizer build. DLL makes
# the program a process-scenario host (tests/support/scenario.h): its children
# load copies of QK_Log.dll. FIXTURE names a test fixture the tests need
# (made by a FIXTURES_SETUP test).
function(qklog_test name)
  cmake_parse_arguments(ARG "PORTABLE;THREADS;DLL" "FIXTURE" "SOURCES;LIBS" ${ARGN})
  if(NOT WIN32 AND NOT ARG_PORTABLE)
    return()
  endif()
  if(QKLOG_TSAN AND NOT ARG_THREADS)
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
  set(environment)
  if(QKLOG_TSAN)
    # The first report ends the program with a failure.
    set(environment ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1:exitcode=66")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES TIMEOUT 300 ${fixture} ${environment})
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
