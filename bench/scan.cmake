# The scan thread against the simulated transceiver with byte timing: detection delay and dwell
# of each stop against the link's timing, reads outstanding, and the thread's CPU while it
# watches. Run: <build>/bin/bench/vyx-bench-scan [--stops N] [--monitor-seconds S] [--pause S]
if(TARGET vyx_scancore AND TARGET vyx_simulator)
  add_executable(vyx-bench-scan ${CMAKE_CURRENT_LIST_DIR}/scan_bench.cpp)
  target_link_libraries(vyx-bench-scan PRIVATE vyx_scancore vyx_simulator Qt6::Core)
endif()
