# The built program ended in every way (close box, SIGTERM, SIGINT, SIGHUP) while keyed, against
# the simulated transceiver on a pseudo-terminal, with a session bus of its own.
if(TARGET vyx_simulator)
  vyx_add_test(test_shutdown_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_shutdown_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 300)
  target_include_directories(test_shutdown_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_shutdown_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
endif()
# The built program under a flood of answers on the pty.
if(TARGET vyx_simulator)
  vyx_add_test(test_flood_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_flood_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 180)
  target_include_directories(test_flood_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_flood_e2e IC7000VYX vyx_language_files)
endif()
# Both measure time and CPU of a whole program: they run alone, not beside other tests.
if(TARGET test_shutdown_e2e)
  set_tests_properties(test_shutdown_e2e test_flood_e2e PROPERTIES RUN_SERIAL TRUE)
endif()
# The built program ended by a signal with its folder on a full disk.
vyx_add_test(test_fulldisk_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_fulldisk_e2e.cpp
  LIBS Qt6::Core Qt6::DBus
  TIMEOUT 180)
add_dependencies(test_fulldisk_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
# The built program keyed on a private desktop and ended without its shutdown (the display lost,
# SIGQUIT, a fatal toolkit error, exit()): the radio on a pty, and once through the dummy driver.
vyx_add_test(test_lastword_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_lastword_e2e.cpp
  LIBS Qt6::Core
  LABELS journey
  # Some three minutes on a quiet machine, six on two busy cores.
  TIMEOUT 900)
add_dependencies(test_lastword_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx-simpty)
# The built program keyed, the mode button's menu open, then asked to end by each signal and by
# another program's request on the session bus.
vyx_add_test(test_endinmenu_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endinmenu_e2e.cpp
  LIBS Qt6::Core Qt6::DBus
  LABELS journey
  TIMEOUT 600
  PARTS tune EndInTune.*)
add_dependencies(test_endinmenu_e2e IC7000VYX Zembrak vyx_language_files vyx-simpty)
# The built program keyed, then ended on another thread than the UI thread (signals sent to the
# engine's thread, exit() and a fatal error inside the dummy driver's call) and through the dummy
# driver, several times.
vyx_add_test(test_endonthread_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endonthread_e2e.cpp
  LIBS Qt6::Core
  LABELS journey
  # The ends on the driver's own thread alone take five minutes on two busy cores.
  TIMEOUT 900
  PARTS ownthread EndOnThread.AnEndOnTheDriversOwnThread* dummy EndOnThread.AnEndThroughTheDummyDriver*)
add_dependencies(test_endonthread_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx-simpty)
# The built program released on a 300-baud line while the radio leaves a frame unanswered: by
# another program, SIGTERM and SIGQUIT.
if(TARGET vyx_simulator)
  vyx_add_test(test_slowline_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_slowline_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 600)
  target_include_directories(test_slowline_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_slowline_e2e IC7000VYX Zembrak vyx_language_files)
endif()
# The built program asked to end (each signal, another program's request 12) the moment the radio
# hears Split's visit of the other VFO, also after a flood of requests turned Split on.
if(TARGET vyx_simulator)
  vyx_add_test(test_endinvisit_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endinvisit_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 600)
  target_include_directories(test_endinvisit_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_endinvisit_e2e IC7000VYX Zembrak vyx_language_files)
endif()
# The built program on a private desktop ended (SIGTERM, request 12, the display lost) the moment a
# split preset's Active or a sked with Split has the radio on the other VFO, the radio answering
# late: the presets together, each sked (which waits for its minute) an entry of its own (the
# display lost: the _rest entry).
vyx_add_test(test_visitputback_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_visitputback_e2e.cpp
  LIBS Qt6::Core Qt6::DBus
  LABELS journey
  TIMEOUT 900
  PARTS preset VisitPutBack.Preset* skedterm VisitPutBack.SkedSIGTERM skedrequest VisitPutBack.SkedRequest12)
add_dependencies(test_visitputback_e2e IC7000VYX Zembrak vyx_language_files vyx-simpty)

# The built program ended by every cause from every state through each link (a table of cells, the
# sample of it here; `--whole` or scripts/end-matrix.sh runs every cell).
if(TARGET vyx-lanserver AND TARGET VYXClient2 AND TARGET vyx_testbank)
  vyx_add_test(test_endmatrix_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endmatrix_e2e.cpp
    LIBS vyx_testbank vyx_simulator Qt6::Core Qt6::DBus Qt6::Network
    LABELS journey
    TIMEOUT 1500
    PARTS exit "EndMatrix.Exit_*:EndMatrix.CloseBox_*:EndMatrix.CompactExit_*:EndMatrix.SIGHUP_*:EndMatrix.SIGINT_*"
          term "EndMatrix.SIGTERM_*:EndMatrix.request12_*:EndMatrix.ServiceManager*"
          display "EndMatrix.DisplayLost_*:EndMatrix.*ThenDisplayLost*"
          quit "EndMatrix.SIGQUIT_*:EndMatrix.FatalError_*:EndMatrix.ExitOnTheWindowsThread_*:EndMatrix.ExitOnAnotherThread_*"
          signals "EndMatrix.SIGUSR*:EndMatrix.SIGALRM*:EndMatrix.SIGPIPE*"
          second "EndMatrix.*ThenSIGQUIT*_Keyed*:EndMatrix.*ThenSIGQUIT*_SplitsVisit*:EndMatrix.*ThenSIGTERMAfter*"
          secondstates "EndMatrix.*ThenSIGQUIT*_Recording_*:EndMatrix.*ThenSIGQUIT*_Tune_*:EndMatrix.*ThenSIGQUIT*_BlockOperation_*:EndMatrix.*ThenSIGQUIT*_Synchronisation_*")
  target_include_directories(test_endmatrix_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(test_endmatrix_e2e PRIVATE VYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  add_dependencies(test_endmatrix_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx-simpty VYXClient2
                   vyx-lanserver)
endif()
# The built program keyed and released by another program while the polling reads the meters,
# the radio on a pty, and ended by the loss of its display (on a pty and through the dummy rig
# driver): its standard error reports the commands the radio left unanswered, not the reads a
# release cut short nor the answers the end could not hear.
if(TARGET vyx_simulator)
  vyx_add_test(test_releaseconsole_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_releaseconsole_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 600
    PARTS display "ReleaseConsole.ADisplay*")
  target_include_directories(test_releaseconsole_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_releaseconsole_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
endif()
# The built program recording, keyed or in Split's visit, ended by each of the other signals that
# end a process (SIGUSR1, SIGALRM, SIGXCPU, a real-time signal...); its standard output closed
# while it writes; and SIGQUIT or SIGUSR1 during the last word of an exit(), the radio answering
# slowly. Its standard error a paused terminal; Ctrl+Z and the continue; signals ignored at the
# start, sent to one thread, and a fault's signals sent by another program.
if(TARGET vyx_simulator)
  vyx_add_test(test_endsignals_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endsignals_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 600
    PARTS keyed "Signal/EndSignals.*_Keyed" visit "Signal/EndSignals.*_SplitsVisit"
          terminal "EndSignalsTerminal.*:EndSignalsStop.*"
          outside "EndSignalsIgnoredAtStart.*:EndSignalsToOneThread.*:EndSignalsFromOutside.*")
  target_include_directories(test_endsignals_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_endsignals_e2e IC7000VYX Zembrak vyx_language_files)
endif()
# The built program keyed on a private desktop, its window's thread held (the X server stopped, or
# a call that never returns), then asked to end by a signal: the release at once, the end finished
# without that thread; and the same end without a stall.
vyx_add_test(test_endstall_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_endstall_e2e.cpp
  LIBS Qt6::Core Qt6::DBus
  LABELS journey
  TIMEOUT 600)
add_dependencies(test_endstall_e2e IC7000VYX Zembrak vyx_language_files vyx-simpty)
# The built program keyed with its debug log on a FIFO whose reader stops, then ended by SIGTERM;
# and with the reader reading on.
if(TARGET vyx_simulator)
  vyx_add_test(test_stucklog_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_stucklog_e2e.cpp ${CMAKE_CURRENT_LIST_DIR}/shutdown/PtyRadio.h
    LIBS vyx_simulator Qt6::DBus util
    TIMEOUT 300)
  target_include_directories(test_stucklog_e2e PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_stucklog_e2e IC7000VYX Zembrak vyx_language_files)
endif()
# The built program as a shell's job, keyed by a click, stopped with Ctrl+Z in the middle of the
# click's resynchronisation and continued: the radio read soon after each continue, eight times;
# a transmission the operator began while it was stopped stays on the air and is shown.
vyx_add_test(test_terminalstop_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/shutdown/test_terminalstop_e2e.cpp
  LIBS Qt6::Core Qt6::DBus
  LABELS journey
  TIMEOUT 900
  PARTS cycles TerminalStop.EachContinue* operator TerminalStop.TheContinueLeaves*)
add_dependencies(test_terminalstop_e2e IC7000VYX Zembrak vyx_language_files vyx-simpty)
