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
      ${CMAKE_CURRENT_LIST_DIR}/input/test_panel_values_x11.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_audio_settings_x11.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/test_print_x11.cpp
    LIBS vyx_mainwindow vyx_simulator vyx_tools Qt6::DBus Qt6::Test
    TIMEOUT 480
    # One X server and one program each, side by side: together they took 189 s on a quiet
    # machine, more than four times that on two busy cores (the main window's own tests five
    # minutes, so they are run in two halves; one added later runs with the rest).
    PARTS mainwindow MainWindowOnX.TheR*:MainWindowOnX.TheS*
          mainwindow2 MainWindowOnX.A*:MainWindowOnX.O*:MainWindowOnX.TheT*:MainWindowOnX.TheP*:MainWindowOnX.TheM*:MainWindowOnX.TheB*
          bankgrid BankGridOnX.* panelvalues PanelValuesOnX.* print PrintOnX.* keys KeysOnX.*)
  target_include_directories(test_mainwindow_input_x11 PRIVATE ${PROJECT_SOURCE_DIR})
  # The files of one record a line that the main window writes at its exit: pasted line breaks,
  # lines nobody changed.
  vyx_add_test(test_record_lines_x11
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/input/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/input/RealInput.h
      ${CMAKE_CURRENT_LIST_DIR}/input/RealInput.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/MainLoop.h
      ${CMAKE_CURRENT_LIST_DIR}/input/test_record_lines_x11.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus Qt6::Test
    TIMEOUT 300)
  target_include_directories(test_record_lines_x11 PRIVATE ${PROJECT_SOURCE_DIR})
  # The panel's values on a 1920x1080 screen too: 104-144 s on a quiet machine, so in two halves
  # that run side by side, each with room on two busy cores.
  # The print dialogs over the main window on that screen too.
  add_test(NAME test_mainwindow_print_1920x1080
           COMMAND ${VYX_OWN_BUS} $<TARGET_FILE:test_mainwindow_input_x11> --gtest_filter=PrintOnX.*)
  set_tests_properties(test_mainwindow_print_1920x1080 PROPERTIES
    TIMEOUT 480
    ENVIRONMENT "VYX_TEST_SCREEN=1920x1080;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;VYX_BIN_DIR=${VYX_BIN_DIR}")
  foreach(half "entries;PanelValuesOnX.TheRight*:PanelValuesOnX.AValue*:PanelValuesOnX.APassband*"
               "labels;PanelValuesOnX.*-PanelValuesOnX.TheRight*:PanelValuesOnX.AValue*:PanelValuesOnX.APassband*")
    list(GET half 0 suffix)
    list(GET half 1 filter)
    add_test(NAME test_mainwindow_panel_values_1920x1080_${suffix}
             COMMAND ${VYX_OWN_BUS} $<TARGET_FILE:test_mainwindow_input_x11> --gtest_filter=${filter})
    set_tests_properties(test_mainwindow_panel_values_1920x1080_${suffix} PROPERTIES
      TIMEOUT 600
      COST 300
      ENVIRONMENT "VYX_TEST_SCREEN=1920x1080;ASAN_OPTIONS=detect_leaks=0:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;VYX_BIN_DIR=${VYX_BIN_DIR}")
  endforeach()
endif()
