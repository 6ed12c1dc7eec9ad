# The set-mode page, its dialogs, the compact window and the placement of the floating windows,
# against the simulated transceiver in process, on two offscreen screens side by side and a
# session bus of the test's own (the main window claims the program's bus names).
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_companion_windows
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/companions/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/CompanionWindow.h
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_rules.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_setmode.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_setmodedialogs.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_compact.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_placement.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus Qt6::Test
    # Side by side: the whole program took over eight minutes on two busy cores.
    TIMEOUT 480
    PARTS setmode SetModeTest.*:SetModeIc7100.*
          dialogs DialogTest.*)
  target_include_directories(test_companion_windows PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_companion_windows vyx_language_files)
endif()

# The same windows on a private Xvfb with the xcb platform.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_companion_windows_x11
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/remote/x11_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/companions/test_companions_x11.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus Qt6::Test
    TIMEOUT 120)
  target_include_directories(test_companion_windows_x11 PRIVATE ${PROJECT_SOURCE_DIR})
endif()
