# The memory synchronisation of all five banks against the simulated transceiver with byte
# timing: the run's time against the wire time of the bytes on the bus, and peak memory.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  add_executable(vyx-bench-memsync ${CMAKE_CURRENT_LIST_DIR}/memsync_bench.cpp)
  target_include_directories(vyx-bench-memsync PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx-bench-memsync PRIVATE vyx_mainwindow vyx_simulator)
endif()
