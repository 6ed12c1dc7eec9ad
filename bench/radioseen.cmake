# The radio's own key under a mixed flood of other programs' requests: the longest time the
# transmit state went unread on the line, and the time the rig service took to show the radio's
# own PTT. It drives the program on the tests' private Xvfb, so it is built with the tests
# (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-radioseen [--seconds S] [--presses N] [--clients C] [--in-flight K] [--compare DIR]
if(TARGET vyx_testsupport)
  add_executable(vyx-bench-radioseen ${CMAKE_CURRENT_LIST_DIR}/radioseen_bench.cpp)
  target_link_libraries(vyx-bench-radioseen PRIVATE Qt6::Core Qt6::DBus vyx_testsupport)
  if(TARGET IC7000VYX AND TARGET vyx_dummy_driver)
    add_dependencies(vyx-bench-radioseen IC7000VYX vyx_dummy_driver vyx_language_files vyx-simpty Zembrak)
  endif()
endif()
