# The serial engines' reader on a pseudo-terminal at the line's pace: how soon each hands on an
# answer after its last byte. Run: <build>/bin/bench/vyx-bench-serial [--rounds N]
if(TARGET vyx_link)
  add_executable(vyx-bench-serial ${CMAKE_CURRENT_LIST_DIR}/serial_bench.cpp)
  target_link_libraries(vyx-bench-serial PRIVATE vyx_link util Qt6::Core)
endif()
