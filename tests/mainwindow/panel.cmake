# Front panel: the window-free logic against the simulated transceiver, and the main window's
# controls clicked, typed, turned and picked offscreen.
if(TARGET vyx_panellogic AND TARGET vyx_simulator)
  vyx_add_test(test_panel_logic
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/panel/test_panel_logic.cpp
    LIBS vyx_panellogic vyx_simulator
    TIMEOUT 60)
  target_include_directories(test_panel_logic PRIVATE ${PROJECT_SOURCE_DIR})
endif()
if(TARGET vyx_frontpanel AND TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_panel_window
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/panel/test_panel_window.cpp
      ${CMAKE_CURRENT_LIST_DIR}/panel/test_panel_repaint.cpp
    LIBS vyx_mainwindow vyx_frontpanel vyx_simulator
    TIMEOUT 300)
  target_include_directories(test_panel_window PRIVATE ${PROJECT_SOURCE_DIR})
endif()
