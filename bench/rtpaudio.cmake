# The network driver's audio: codec CPU per second of audio, packet arrival to the sound device,
# and end-to-end latency through PulseAudio on loopback.
# Run: scripts/test-services.sh <build>/bin/bench/vyx-bench-rtpaudio [--seconds N] [--no-pulse] [--verbose]
if(TARGET vyx_netdriver_core AND TARGET vyx_lanserver)
  add_executable(vyx-bench-rtpaudio ${CMAKE_CURRENT_LIST_DIR}/rtpaudio_bench.cpp)
  target_include_directories(vyx-bench-rtpaudio PRIVATE ${PROJECT_SOURCE_DIR}/tests/netdriver)
  target_link_libraries(vyx-bench-rtpaudio PRIVATE vyx_netdriver_core vyx_lanserver Qt6::Core Qt6::Widgets)
endif()
