# The built program's memory and request rate under a flood of a million remote requests
# (Set Mode and Set Split), watched from outside.
# Run: <build>/bin/bench/vyx-bench-remoteflood [--requests N] [--clients C] [--baud B] [--compare DIR]
if(TARGET IC7000VYX)
  add_executable(vyx-bench-remoteflood ${CMAKE_CURRENT_LIST_DIR}/remoteflood_bench.cpp)
  target_link_libraries(vyx-bench-remoteflood PRIVATE Qt6::Core Qt6::DBus)
  add_dependencies(vyx-bench-remoteflood IC7000VYX)
  if(TARGET vyx_dummy_driver)
    add_dependencies(vyx-bench-remoteflood vyx_dummy_driver vyx_language_files Zembrak)
  endif()
endif()
