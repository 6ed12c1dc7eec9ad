# The main window and its floating windows driven by real X input (xdotool) on a private Xvfb
# with openbox, against the simulated transceiver in process.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_mainwindow_input_x11
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/input/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/RealInput.h
      ${CMAKE_CURRENT_LIST_DIR}/input/RealInput.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/MainLoop.h
      ${CMAKE_CURRENT_LIST_DIR}/input/test_floating_windows.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_windows_for_user.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_keys_x11.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_frequency_display_x11.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_time_field_x11.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_bank_grid_x11.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus Qt6::Test
    TIMEOUT 480
    OWN_SESSION_BUS)
  target_include_directories(test_mainwindow_input_x11 PRIVATE ${PROJECT_SOURCE_DIR})
endif()
