# Builds same_source.cpp twice against the import library: with the library's
# own g++ (posix threads), where it binds the exported C++ classes and
# functions, and with MinGW-w64's win32-thread-model g++, where the headers
# give their inline twins over the C interface. Checks from the import tables
# that each build bound what it should, runs both under the emulator in folders
# of their own, and compares what they printed and every file they wrote: byte
# for byte, the logs apart from their record headers (time and thread id).
# Run with -DCXX= -DWIN32_CXX= -DSOURCE= -DINCLUDE_DIR= -DIMPORT_LIB= -DDLL=
# -DWORK_DIR= -DEMULATOR= -DOBJDUMP=.
cmake_policy(SET CMP0057 NEW)  # if(IN_LIST)
if(NOT WIN32_CXX OR NOT EXISTS "${WIN32_CXX}")
  message(FATAL_ERROR "no win32-thread-model g++ (x86_64-w64-mingw32-g++-win32): run scripts/setup.sh")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
file(REMOVE_RECURSE ${WORK_DIR})

# The names a program imports from QK_Log.dll.
function(imports_from_library exe out_var)
  execute_process(COMMAND ${OBJDUMP} -p ${exe} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${exe}")
  endif()
  string(REPLACE "\n" ";" lines "${dump}")
  set(names "")
  set(inside OFF)
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOUPPER "${CMAKE_MATCH_1}" dll)
      if(dll STREQUAL "QK_LOG.DLL")
        set(inside ON)
      else()
        set(inside OFF)
      endif()
    elseif(inside AND line MATCHES "^[ \t]+[0-9a-fA-F]+[ \t]+[0-9]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*$")
      # "<vma> <hint> <name>"
      list(APPEND names "${CMAKE_MATCH_1}")
    elseif(inside AND line STREQUAL "")
      set(inside OFF)
    endif()
  endforeach()
  set(${out_var} "${names}" PARENT_SCOPE)
endfunction()

set(bindings exported twins)
set(exported_cxx ${CXX})
set(exported_api 1)
set(twins_cxx ${WIN32_CXX})
set(twins_api 0)
foreach(binding IN LISTS bindings)
  set(dir ${WORK_DIR}/${binding})
  file(MAKE_DIRECTORY ${dir})
  file(COPY ${DLL} DESTINATION ${dir})
  run(${${binding}_cxx} -std=c++17 -Wall -Wextra -Werror -DEXPECT_CXX_API=${${binding}_api}
      -I${INCLUDE_DIR} ${SOURCE} ${IMPORT_LIB} -static -static-libgcc -static-libstdc++
      -o ${WORK_DIR}/same_source_${binding}.exe)
  imports_from_library(${WORK_DIR}/same_source_${binding}.exe ${binding}_imports)
endforeach()

# The exported build calls the classes' members; the twins only C functions.
foreach(name _ZN7LogFile4OpenEPKtiim _ZN8XMLParse4LoadEPKt _ZN9XMLCreate7SaveXmlEPKt
             _Z12InjectAsfXmpPKcPKhyi)
  if(NOT name IN_LIST exported_imports)
    message(FATAL_ERROR "the exported build does not import ${name}: ${exported_imports}")
  endif()
endforeach()
foreach(name LogFileOpen LogFileIsOpen QKXmlParseLoad QKXmlParseGetNodeValueShared
             QKXmlCreateSaveXml QKXmpDump QKXmpLoad InjectAsfXmpA)
  if(NOT name IN_LIST twins_imports)
    message(FATAL_ERROR "the twins' build does not import ${name}: ${twins_imports}")
  endif()
endforeach()
foreach(name IN LISTS twins_imports)
  if(name MATCHES "^_Z")
    message(FATAL_ERROR "the twins' build imports a C++ name: ${name}")
  endif()
endforeach()

foreach(binding IN LISTS bindings)
  execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/same_source_${binding}.exe
                  WORKING_DIRECTORY ${WORK_DIR}/${binding}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE ${binding}_printed ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${binding} build failed (${rc}):\n${${binding}_printed}\n${err}")
  endif()
endforeach()
if(NOT exported_printed STREQUAL twins_printed)
  file(WRITE ${WORK_DIR}/exported.txt "${exported_printed}")
  file(WRITE ${WORK_DIR}/twins.txt "${twins_printed}")
  message(FATAL_ERROR "the two builds printed different results: compare "
                      "${WORK_DIR}/exported.txt and ${WORK_DIR}/twins.txt")
endif()

# The same files in both folders, with the same bytes.
set(expected_files clip.wmv empty.xmp four.log input.xml made-again.xml made.xml one.log
    other.xml packet.xmp two.log)
foreach(binding IN LISTS bindings)
  file(GLOB written RELATIVE ${WORK_DIR}/${binding} ${WORK_DIR}/${binding}/*)
  list(REMOVE_ITEM written QK_Log.dll)
  list(SORT written)
  if(NOT written STREQUAL expected_files)
    message(FATAL_ERROR "the ${binding} build wrote ${written}, not ${expected_files}")
  endif()
endforeach()
foreach(name IN LISTS expected_files)
  file(READ ${WORK_DIR}/exported/${name} exported_bytes HEX)
  file(READ ${WORK_DIR}/twins/${name} twins_bytes HEX)
  if(name MATCHES "\\.log$")
    # UTF-16LE "#<date> <time>#[<thread>]" before each record's text.
    set(header "2300(3[0-9]00|2d00|2000|3a00|2e00)+23005b00(3[0-9]00)+5d00")
    string(REGEX REPLACE "${header}" "<header>" exported_bytes "${exported_bytes}")
    string(REGEX REPLACE "${header}" "<header>" twins_bytes "${twins_bytes}")
  endif()
  if(NOT exported_bytes STREQUAL twins_bytes)
    message(FATAL_ERROR "${name} differs between the builds:\n${exported_bytes}\n${twins_bytes}")
  endif()
endforeach()
message(STATUS "one source, two bindings, the same results:\n${exported_printed}")
