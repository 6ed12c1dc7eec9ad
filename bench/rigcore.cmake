# The rig logic's full read through the engine, parser and poller to the simulated transceiver
# with byte timing. Run: <build>/bin/bench/vyx-bench-rigcore [--baud B] [--runs N]
if(TARGET vyx_rigcore AND TARGET vyx_simulator)
  add_executable(vyx-bench-rigcore ${CMAKE_CURRENT_LIST_DIR}/rigcore_bench.cpp)
  target_link_libraries(vyx-bench-rigcore PRIVATE vyx_rigcore vyx_simulator Qt6::Core)
endif()
