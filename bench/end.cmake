# The built program ended by a signal while its start-up waits: in a dialog, in the link test on a
# radio that never answers, in the question of the link test's failure; and ended in several ways
# while keyed, the release of the transmitter timed on the wire of the simulated radio on a pty. It
# copies the program folder as the tests do, so it is built with the tests (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-end [--runs N] [--compare DIR]
if(TARGET vyx_testsupport)
  add_executable(vyx-bench-end ${CMAKE_CURRENT_LIST_DIR}/end_bench.cpp)
  target_link_libraries(vyx-bench-end PRIVATE Qt6::Core Qt6::DBus vyx_testsupport vyx_simulator util)
  if(TARGET IC7000VYX)
    add_dependencies(vyx-bench-end IC7000VYX vyx_language_files Zembrak)
  endif()
endif()
