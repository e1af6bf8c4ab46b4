# A second build of QK_Log.dll and of the fault host in the same tree, as the
# next release would be: the DLL with another version number and every line
# of process_log.cpp (QKLogEx's file) further down, the host with Middle
# calling Inner from another line. Both land in <build>/second-build under
# their own names. Cheap: the DLL reuses every object of the first build but
# that one file's.
set(second_dir ${CMAKE_BINARY_DIR}/second-build)

set(shifted ${second_dir}/src/log/process_log.cpp)
set(original ${PROJECT_SOURCE_DIR}/src/log/process_log.cpp)
file(READ ${original} text)
string(REPEAT "// the second build: every line below stands lower\n" ${QKLOG_SECOND_BUILD_SHIFT} shift)
# Through a copy, so that the file (and what is compiled from it) only
# changes when the source does.
file(WRITE ${shifted}.new "${shift}${text}")
configure_file(${shifted}.new ${shifted} COPYONLY)
# Named in the debug information as the repository names it, as the next
# release's would be (the map given last is tried first).
set_source_files_properties(${shifted} PROPERTIES COMPILE_OPTIONS "-fdebug-prefix-map=${second_dir}/=")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${original})

block()
  math(EXPR PROJECT_VERSION_TWEAK "${PROJECT_VERSION_TWEAK} + 1")
  set(PROJECT_VERSION ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.${PROJECT_VERSION_TWEAK})
  configure_file(${PROJECT_SOURCE_DIR}/src/version.rc.in ${second_dir}/version.rc @ONLY)
endblock()

add_library(QK_Log_second SHARED ${second_dir}/version.rc ${shifted}
  "$<FILTER:$<TARGET_OBJECTS:qklog_core>,EXCLUDE,/process_log\\.cpp\\.obj$>")
# qklog_core for its usage requirements; no member of it is pulled in, as
# every symbol is defined already.
target_link_libraries(QK_Log_second PRIVATE qklog_core qklog_release_debug_info)
target_link_options(QK_Log_second PRIVATE -static -static-libgcc -static-libstdc++)
set_target_properties(QK_Log_second PROPERTIES OUTPUT_NAME QK_Log PREFIX "" IMPORT_PREFIX "lib"
  RUNTIME_OUTPUT_DIRECTORY ${second_dir} ARCHIVE_OUTPUT_DIRECTORY ${second_dir})
qklog_shipped_binary(QK_Log_second POST_LINK_ARGS -DSOURCE_DATE_EPOCH=1700000000)

add_executable(fault_host_second fault_host.cpp)
target_compile_definitions(fault_host_second PRIVATE FAULT_HOST_SECOND_BUILD)
target_compile_options(fault_host_second PRIVATE -g -O1)
target_link_libraries(fault_host_second PRIVATE QK_Log qklog_warnings)
target_link_options(fault_host_second PRIVATE -static -static-libgcc -static-libstdc++ -Wl,-u,__cxa_pure_virtual)
set_target_properties(fault_host_second PROPERTIES OUTPUT_NAME fault_host RUNTIME_OUTPUT_DIRECTORY ${second_dir})

# Two builds made in the same second would have the same time stamp, and
# with the same size of image the same code id. The second build's are fixed
# instead: the DLL's is written when it is stripped (objcopy reads
# SOURCE_DATE_EPOCH), the host's link writes none (0).
target_link_options(fault_host_second PRIVATE -Wl,--no-insert-timestamp)
