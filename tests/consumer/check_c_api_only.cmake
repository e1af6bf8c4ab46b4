# Builds c_api_only.cpp with a MinGW-w64 g++ whose standard library has no
# thread support (the win32 thread model), links it against the import
# library and runs it beside QK_Log.dll.
# Run with -DCXX= -DSOURCE= -DINCLUDE_DIR= -DIMPORT_LIB= -DDLL= -DWORK_DIR= -DEMULATOR=.
if(NOT CXX OR NOT EXISTS "${CXX}")
  message(FATAL_ERROR "no win32-thread-model g++ (x86_64-w64-mingw32-g++-win32): run scripts/setup.sh")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
file(COPY ${DLL} DESTINATION ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_step.cmake)
run(${CXX} -std=c++17 -Wall -Wextra -Werror -I${INCLUDE_DIR} ${SOURCE} ${IMPORT_LIB}
    -static -static-libgcc -static-libstdc++ -o ${WORK_DIR}/c_api_only.exe)
run(${EMULATOR} ${WORK_DIR}/c_api_only.exe)
message(STATUS "a C++ module without std::mutex built against the headers and ran")
