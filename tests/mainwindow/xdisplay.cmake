# The main window drawn by a real X server (private Xvfb, xcb platform, openbox for the frame).
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_mainwindow_xdisplay
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/xdisplay_main.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/window/test_xdisplay.cpp
    LIBS vyx_mainwindow vyx_simulator
    TIMEOUT 480)
  target_include_directories(test_mainwindow_xdisplay PRIVATE ${PROJECT_SOURCE_DIR})
endif()
# The memory-area and skeds windows that the main window creates, on the same kind of server.
if(TARGET vyx_memcompanions AND TARGET vyx_skeds)
  vyx_add_test(test_companions_xdisplay
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/xdisplay_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/window/test_companions_xdisplay.cpp
    LIBS vyx_memcompanions vyx_skeds
    TIMEOUT 120)
  target_include_directories(test_companions_xdisplay PRIVATE ${PROJECT_SOURCE_DIR})
endif()
