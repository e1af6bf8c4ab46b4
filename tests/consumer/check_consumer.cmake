# Installs the build into a fresh prefix, builds the consumer project against
# it with the installed toolchain file and find_package(QK_Log), as docs/using-qk-log.md
# tells, and runs both consumers under the emulator.
# Run with -DBUILD_DIR= -DCONSUMER_SOURCE= -DEMULATOR= -DOBJDUMP= -DCXX=.
set(work ${BUILD_DIR}/consumer-check)
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f bin/QK_Log.dll lib/libQK_Log.dll.a include/qk_log.h include/qk_export.h
          lib/cmake/QK_Log/QK_LogConfig.cmake lib/cmake/QK_Log/QK_LogConfigVersion.cmake
          lib/QK_Log.def lib/QK_Log.lib bin/QK_Log.dll.debug
          lib/cmake/QK_Log/mingw-w64-x86_64.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install did not lay out ${f}")
  endif()
endforeach()

# The installed DLL is stripped and names its debug file; the debug file holds
# the DWARF sections.
execute_process(COMMAND ${OBJDUMP} -h ${prefix}/bin/QK_Log.dll OUTPUT_VARIABLE dll_sections)
execute_process(COMMAND ${OBJDUMP} -h ${prefix}/bin/QK_Log.dll.debug OUTPUT_VARIABLE debug_sections)
execute_process(COMMAND ${OBJDUMP} -s -j .gnu_debuglink ${prefix}/bin/QK_Log.dll OUTPUT_VARIABLE link)
if(dll_sections MATCHES "\\.debug_" OR NOT debug_sections MATCHES "\\.debug_info"
   OR NOT link MATCHES "QK_Log\\.dll\\.debug")
  message(FATAL_ERROR "QK_Log.dll is not stripped with its debug info in QK_Log.dll.debug:\n${dll_sections}\n${link}")
endif()
# The .def lists the C exports only: C++-decorated names are of no use to other toolchains.
file(READ ${prefix}/lib/QK_Log.def def)
if(NOT def MATCHES "\n +GetFileMD5W\n" OR def MATCHES "_Z")
  message(FATAL_ERROR "QK_Log.def is not the list of C exports:\n${def}")
endif()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${work}/build
    -DCMAKE_TOOLCHAIN_FILE=${prefix}/lib/cmake/QK_Log/mingw-w64-x86_64.cmake
    -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_EXE_LINKER_FLAGS=-static)
run(${CMAKE_COMMAND} --build ${work}/build)

# The C++ consumer again from the plain command line docs/using-qk-log.md gives.
run(${CXX} -std=c++17 -I${prefix}/include ${CONSUMER_SOURCE}/consumer.cpp
    ${prefix}/lib/libQK_Log.dll.a -static -o ${work}/build/consumer_cmdline.exe)

# The consumers find QK_Log.dll beside them, as a deployed program would.
file(COPY ${prefix}/bin/QK_Log.dll DESTINATION ${work}/build)
foreach(consumer consumer_c consumer_cpp consumer_cmdline)
  run(${EMULATOR} ${work}/build/${consumer}.exe Z:${work}/${consumer}.txt)
endforeach()
message(STATUS "consumer project built against the installed package and ran")
