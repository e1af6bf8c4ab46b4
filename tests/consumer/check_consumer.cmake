# Installs the build into a fresh prefix, builds the consumer project against
# it with find_package(QK_Log), and runs both consumers under the emulator.
# Run with -DBUILD_DIR= -DCONSUMER_SOURCE= -DTOOLCHAIN= -DEMULATOR=.
set(work ${BUILD_DIR}/consumer-check)
file(REMOVE_RECURSE ${work})
set(prefix ${work}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed (${rc}): ${ARGN}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f bin/QK_Log.dll lib/libQK_Log.dll.a include/qk_log.h include/qk_export.h
          lib/cmake/QK_Log/QK_LogConfig.cmake lib/cmake/QK_Log/QK_LogConfigVersion.cmake)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "install did not lay out ${f}")
  endif()
endforeach()

run(${CMAKE_COMMAND} -S ${CONSUMER_SOURCE} -B ${work}/build
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH
    -DCMAKE_EXE_LINKER_FLAGS=-static)
run(${CMAKE_COMMAND} --build ${work}/build)

# The consumers find QK_Log.dll beside them, as a deployed program would.
file(COPY ${prefix}/bin/QK_Log.dll DESTINATION ${work}/build)
foreach(consumer consumer_c consumer_cpp)
  run(${EMULATOR} ${work}/build/${consumer}.exe Z:${work}/${consumer}.txt)
endforeach()
message(STATUS "consumer project built against the installed package and ran")
