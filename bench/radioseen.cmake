# The radio's own key under a mixed flood of other programs' requests: the longest time the
# transmit state went unread on the line, and the time the rig service took to show the radio's
# own PTT. It drives the program on the tests' private Xvfb, so it is built with the tests
# (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-radioseen [--seconds S] [--presses N] [--clients C] [--in-flight K] [--compare DIR]
vyx_add_program_bench(vyx-bench-radioseen ${CMAKE_CURRENT_LIST_DIR}/radioseen_bench.cpp)
