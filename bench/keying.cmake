# The program's memory over many transmit periods: another program keying it through the remote
# control, the radio's own PTT, and no keying. It drives the program on the tests' private Xvfb,
# so it is built with the tests (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-keying [--cycles N] [--period-ms P] [--compare DIR]
vyx_add_program_bench(vyx-bench-keying ${CMAKE_CURRENT_LIST_DIR}/keying_bench.cpp)
