# Run after QK_Log.dll is linked (cmake -P), in two steps:
# - STRIP: the DWARF debug info and the symbol table move to QK_Log.dll.debug,
#   which the stripped DLL names through .gnu_debuglink, so debuggers still find it.
# - the C exports from the linker's full .def (-Wl,--output-def) go into
#   QK_Log.def, and llvm-dlltool, when present, makes the MSVC-format import
#   library QK_Log.lib from it. C++-decorated names are left out: no other
#   toolchain could bind them.
# Run with -DDLL= -DOBJCOPY= -DSTRIP=ON|OFF -DLINKER_DEF= -DDEF= -DLIB= -DDLLTOOL=.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${err}")
  endif()
endfunction()

if(STRIP)
  get_filename_component(dll_dir ${DLL} DIRECTORY)
  get_filename_component(dll_name ${DLL} NAME)
  run(${OBJCOPY} --only-keep-debug ${DLL} ${DLL}.debug)
  # The link stores the debug file's name without a folder: it lies beside the DLL.
  execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${dll_name}.debug ${dll_name}
                  WORKING_DIRECTORY ${dll_dir} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "stripping ${DLL} failed: ${err}")
  endif()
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
