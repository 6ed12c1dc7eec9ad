# The main window drawn by a real X server (private Xvfb, xcb platform, openbox for the frame).
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_mainwindow_xdisplay
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/xdisplay_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/window/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/window/test_xdisplay.cpp
    LIBS vyx_mainwindow vyx_simulator
    TIMEOUT 240)
  target_include_directories(test_mainwindow_xdisplay PRIVATE ${PROJECT_SOURCE_DIR})
endif()
