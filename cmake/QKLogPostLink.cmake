# Run after a shipped binary (QK_Log.dll, qklog.exe) is linked (cmake -P), in two steps:
# - STRIP: the DWARF debug info and the symbol table move to <binary>.debug,
#   which the stripped binary names through .gnu_debuglink (with its CRC-32),
#   so debuggers, llvm-symbolizer and qklog's symbol store still find it.
# - for the DLL (LINKER_DEF given): the C exports from the linker's full .def
#   (-Wl,--output-def) go into QK_Log.def, and llvm-dlltool, when present,
#   makes the MSVC-format import library QK_Log.lib from it. C++-decorated
#   names are left out: no other toolchain could bind them.
# objcopy writes the stripped binary's time stamp (part of its code id): the
# time of the step, or SOURCE_DATE_EPOCH when given.
# Run with -DBINARY= -DOBJCOPY= -DSTRIP=ON|OFF [-DSOURCE_DATE_EPOCH=]
#   [-DLINKER_DEF= -DDEF= -DLIB= -DDLLTOOL=].
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${err}")
  endif()
endfunction()

if(SOURCE_DATE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${SOURCE_DATE_EPOCH})
endif()

if(STRIP)
  get_filename_component(binary_dir ${BINARY} DIRECTORY)
  get_filename_component(binary_name ${BINARY} NAME)
  run(${OBJCOPY} --only-keep-debug ${BINARY} ${BINARY}.debug)
  # The link stores the debug file's name without a folder: it lies beside the binary.
  execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${binary_name}.debug ${binary_name}
                  WORKING_DIRECTORY ${binary_dir} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "stripping ${BINARY} failed: ${err}")
  endif()
endif()

if(NOT LINKER_DEF)
  return()
endif()

file(STRINGS ${LINKER_DEF} lines)
set(def "LIBRARY QK_Log.dll\nEXPORTS\n")
foreach(line IN LISTS lines)
  # "    Name @ordinal" for functions; data exports (vtables, type info) are C++.
  if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*) @[0-9]+[ \t]*$")
    set(name ${CMAKE_MATCH_1})
    if(NOT name MATCHES "^_Z")
      string(APPEND def "    ${name}\n")
    endif()
  endif()
endforeach()
file(WRITE ${DEF} "${def}")

if(DLLTOOL)
  run(${DLLTOOL} -m i386:x86-64 -d ${DEF} -l ${LIB})
endif()
