# The remote control on the session bus while the main window polls the dummy driver: request
# round trips, and the poll rate with no, one and one hung listener.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  add_executable(vyx-bench-remotecontrol ${CMAKE_CURRENT_LIST_DIR}/remotecontrol_bench.cpp)
  target_include_directories(vyx-bench-remotecontrol PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx-bench-remotecontrol PRIVATE vyx_mainwindow vyx_simulator Qt6::DBus)
  if(TARGET vyx_dummy_driver)
    add_dependencies(vyx-bench-remotecontrol vyx_dummy_driver)
  endif()
endif()
