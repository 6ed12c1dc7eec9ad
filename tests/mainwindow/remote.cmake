# The PTT window and the remote control of the main window, against the simulated transceiver in
# process, on a session bus of the test's own (the main window claims the program's bus names).
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_remote_control
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/window/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/remote/RemoteWindow.h
      ${CMAKE_CURRENT_LIST_DIR}/remote/BusClient.h
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_pttwindow.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_remotecontrol.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_auxport.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_rigservice.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus util
    TIMEOUT 240
    OWN_SESSION_BUS)
  target_include_directories(test_remote_control PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_remote_control vyx_tone_file vyx_dummy_driver vyx-simpty vyx_language_files)
endif()
