# The built program, watched from outside: idle CPU with polling, S-meter rate, memory growth.
# Run: <build>/bin/bench/vyx-bench-live [--seconds S] [--minutes M] [--baud B]
add_executable(vyx-bench-live ${CMAKE_CURRENT_LIST_DIR}/live_bench.cpp)
target_link_libraries(vyx-bench-live PRIVATE Qt6::Core)
if(TARGET IC7000VYX AND TARGET vyx_dummy_driver)
  add_dependencies(vyx-bench-live IC7000VYX vyx_dummy_driver vyx_language_files)
endif()
