# The crash section arms the bridge with the test stand-in of the client
# (built with the tests), placed beside the demo and QK_Log.dll.
if(QKLOG_BUILD_TESTS)
  set(demo_client ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/BugSplat64.dll)
  add_custom_command(OUTPUT ${demo_client}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:bugsplat_standin_full> ${demo_client}
    DEPENDS bugsplat_standin_full
    COMMENT "Placing the crash-reporting client stand-in beside the demo")
  add_custom_target(qklog_demo_crash_client DEPENDS ${demo_client})
  add_dependencies(qklog_demo qklog_demo_crash_client)
endif()
