# The main dialog: start-up, polling, timer, Sync, re-setup and shutdown against the simulated
# transceiver in process; the start-up programs.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_mainwindow
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/window/main.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/SimLink.h
      ${CMAKE_CURRENT_LIST_DIR}/window/test_mainwindow.cpp
      ${CMAKE_CURRENT_LIST_DIR}/window/test_timer.cpp
      ${CMAKE_CURRENT_LIST_DIR}/window/test_startupprograms.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::Test
    TIMEOUT 600
    # Side by side: the start-up's tests alone took over five minutes on two busy cores.
    PARTS startup MainWindowStartup.S*:MainWindowStartup.F*
          startup2 MainWindowStartup.C*:MainWindowStartup.U*:MainWindowStartup.M*:MainWindowStartup.R*
          hosts MainWindowHosts.*)
  target_include_directories(test_mainwindow PRIVATE ${PROJECT_SOURCE_DIR})
endif()
