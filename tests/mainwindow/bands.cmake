# The band panel: band plan, stacking registers, clipboard texts and the duplex rewrite of real
# bank files without windows; then the panel in the main window against the simulated
# transceiver in process, and the tone picker.
if(TARGET vyx_bandpanel)
  vyx_add_test(test_bandcore
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/bands/core_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_bandtable.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_clipboardtext.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_duplexfiles.cpp
    LIBS vyx_bandpanel)
  target_include_directories(test_bandcore PRIVATE ${PROJECT_SOURCE_DIR})
endif()
if(TARGET vyx_bandpanel AND TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_bandpanel
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/main.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/bands/BandWindow.h
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_bandpanel.cpp
    LIBS vyx_mainwindow vyx_bandpanel vyx_simulator
    TIMEOUT 180
    # Side by side: the whole program took over three minutes on two busy cores.
    PARTS stacking BandStacking.*)
  target_include_directories(test_bandpanel PRIVATE ${PROJECT_SOURCE_DIR})
  vyx_add_test(test_duplexclipboard
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/main.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/bands/BandWindow.h
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_duplexpanel.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_clipboardpanel.cpp
      ${CMAKE_CURRENT_LIST_DIR}/bands/test_tonepicker.cpp
    LIBS vyx_mainwindow vyx_bandpanel vyx_simulator
    # Its start-ups and rewrites of the memories took over three minutes on two busy cores.
    TIMEOUT 600)
  target_include_directories(test_duplexclipboard PRIVATE ${PROJECT_SOURCE_DIR})
endif()
