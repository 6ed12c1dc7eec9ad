# The built program, watched from outside: CPU with polling on each link and display, S-meter
# rate, memory, with the machine's load. It starts the tests' private Xvfb, so it is built with
# the tests (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-live [--link ...] [--display ...] [--polling ...] [--load ...]
if(TARGET vyx_testsupport)
  add_executable(vyx-bench-live ${CMAKE_CURRENT_LIST_DIR}/live_bench.cpp)
  target_link_libraries(vyx-bench-live PRIVATE Qt6::Core vyx_testsupport)
  if(TARGET IC7000VYX AND TARGET vyx_dummy_driver)
    add_dependencies(vyx-bench-live IC7000VYX vyx_dummy_driver vyx_language_files vyx-simpty)
  endif()
endif()
