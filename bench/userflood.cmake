# The user's click and a polite program's request, from the action to the radio on a serial
# line, while other programs flood the remote control. It drives the program on the tests' private
# Xvfb, so it is built with the tests (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-userflood [--actions N] [--clients C] [--wait-ms MS] [--compare DIR]
if(TARGET vyx_testsupport)
  add_executable(vyx-bench-userflood ${CMAKE_CURRENT_LIST_DIR}/userflood_bench.cpp)
  target_link_libraries(vyx-bench-userflood PRIVATE Qt6::Core Qt6::DBus vyx_testsupport)
  if(TARGET IC7000VYX AND TARGET vyx_dummy_driver)
    add_dependencies(vyx-bench-userflood IC7000VYX vyx_dummy_driver vyx_language_files vyx-simpty Zembrak)
  endif()
endif()
