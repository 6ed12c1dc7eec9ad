# The user's click and a polite program's request, from the action to the radio on a serial
# line, while other programs flood the remote control. It drives the program on the tests' private
# Xvfb, so it is built with the tests (-DVYX_BUILD_TESTS=ON).
# Run: <build>/bin/bench/vyx-bench-userflood [--actions N] [--clients C] [--mixed 0|1] [--turnaround-ms MS]
#      [--wait-ms MS] [--compare DIR]
vyx_add_program_bench(vyx-bench-userflood ${CMAKE_CURRENT_LIST_DIR}/userflood_bench.cpp)
