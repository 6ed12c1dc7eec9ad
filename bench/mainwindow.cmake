# The main window against the simulated transceiver with byte timing: time from start to the end
# of the first full read, the full read's time against its wire time, peak memory.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  add_executable(vyx-bench-mainwindow ${CMAKE_CURRENT_LIST_DIR}/mainwindow_startup.cpp)
  target_include_directories(vyx-bench-mainwindow PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx-bench-mainwindow PRIVATE vyx_mainwindow vyx_simulator)
endif()
