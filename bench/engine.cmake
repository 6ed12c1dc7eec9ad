# The command engine against the simulated transceiver with byte timing: time taken against
# wire time, and idle CPU. Run: <build>/bin/bench/vyx-bench-engine [--idle-seconds S]
if(TARGET vyx_civ AND TARGET vyx_simulator)
  add_executable(vyx-bench-engine ${CMAKE_CURRENT_LIST_DIR}/engine_bench.cpp)
  target_link_libraries(vyx-bench-engine PRIVATE vyx_civ vyx_simulator Qt6::Core)
endif()
