# The PTT window and the remote control of the main window, against the simulated transceiver in
# process, on a session bus of the test's own (the main window claims the program's bus names).
# vyx_add_remote_window_test(name DEPENDS targets... FILES sources... [PARTS suffix filter...]):
# one such test binary; PARTS runs it as several CTest entries (see vyx_add_test).
function(vyx_add_remote_window_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;FILES;PARTS" ${ARGN})
  set(parts "")
  if(ARG_PARTS)
    set(parts PARTS ${ARG_PARTS})
  endif()
  set(files)
  foreach(f IN LISTS ARG_FILES)
    list(APPEND files ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/remote/${f})
  endforeach()
  vyx_add_test(${name}
    SOURCES
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/remote/main.cpp
      ${PROJECT_SOURCE_DIR}/tests/support/SimLink.h
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/remote/RemoteWindow.h
      ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/remote/BusClient.h
      ${files}
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus util
    # Room for two busy cores: the window's tests take several times as long there, and a test
    # that runs every service against every hold cannot be split.
    TIMEOUT 900
    ${parts})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(${name} vyx_tone_file vyx_dummy_driver vyx_language_files ${ARG_DEPENDS})
endfunction()

if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  # Side by side in six entries: the remote control's own tests alone took seven minutes on two
  # busy cores, and the transmit periods one after the other take some minutes of their own.
  vyx_add_remote_window_test(test_remote_control DEPENDS vyx-simpty
    FILES LateCaller.h test_pttwindow.cpp test_remotecontrol.cpp test_auxport.cpp test_rigservice.cpp
    PARTS pttwindow PttWindow*
          transmitperiods TransmitPeriods.*
          remotecontrol RemoteControlTest.E*:RemoteControlTest.M*:RemoteControlTest.V*:RemoteControlTest.S*
          remotecontrol2 RemoteControlTest.A*:RemoteControlTest.C*:RemoteControlTest.T*:RemoteControlTest.G*:RemoteControlHold.*:RemoteControlValues.*
          rigservice RigService.*)
endif()

# What other programs are told, and what reaches the radio, when their requests meet Split's
# visit to the other VFO, a full send queue, other programs' full share of the line, a value the
# setting does not take or a read the radio answers late: the radio on a pty or the simulated
# transceiver in process.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_remote_window_test(test_remote_answers FILES test_splitvisit.cpp test_remoteanswers.cpp
    test_refusedsettings.cpp
    PARTS splitvisit SplitVisit.*:AwayFromTheUsersChoice.* refused RefusedSetting.*)
endif()

# A split preset's and a sked's visit of the other VFO ended in every way: the radio back on the
# user's VFO after the release. The radio on a pty, answering late.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_remote_window_test(test_visit_ends FILES test_visitends.cpp
    PARTS preset VisitEnds.APreset*)
endif()

# The transmitter obeys the user first: every release goes ahead of a full send queue and is never
# refused, Split's visit and the program's ends bring the radio back only once it is in receive,
# and another program's Shutdown never runs inside a dialog; a key is answered as the radio
# answered it, and another program's release with nothing keyed waits its turn. The radio on a pty.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  # Side by side in seven entries: together over seven minutes on two busy cores.
  vyx_add_remote_window_test(test_transmitter FILES test_transmitter.cpp test_keyanswer.cpp
    PARTS releases Transmitter.Every*:Transmitter.AKey* splitsvisit Transmitter.SplitsVisit*
          resetup Transmitter.AReSetup* keying Transmitter.KeysAnswered* keyflood Transmitter.KeysUnder*
          radioanswers RadiosAnswer.* quietreleases QuietReleases.*)
endif()

# A listener process that hangs (stopped with SIGSTOP) while the window notifies it.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  add_executable(vyx_test_buslistener ${CMAKE_CURRENT_LIST_DIR}/remote/BusListener.cpp)
  target_link_libraries(vyx_test_buslistener PRIVATE Qt6::DBus)
  set_target_properties(vyx_test_buslistener PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin)
  vyx_add_test(test_remote_hung_listener
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/remote/main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_hunglistener.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus
    TIMEOUT 600)
  target_include_directories(test_remote_hung_listener PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(test_remote_hung_listener PRIVATE VYX_BUS_LISTENER="$<TARGET_FILE:vyx_test_buslistener>")
  add_dependencies(test_remote_hung_listener vyx_test_buslistener)
endif()

# The PTT window on a private Xvfb with the xcb platform.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_pttwindow_x11
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/remote/x11_main.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_pttwindow_x11.cpp
    LIBS vyx_mainwindow vyx_simulator Qt6::Test
    TIMEOUT 120)
  target_include_directories(test_pttwindow_x11 PRIVATE ${PROJECT_SOURCE_DIR})
endif()

# The built program driven on the session bus by gdbus and a client of the test.
vyx_add_test(test_remote_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/main.cpp ${CMAKE_CURRENT_LIST_DIR}/remote/test_remote_e2e.cpp
  LIBS Qt6::DBus
  # Some five minutes on two busy cores.
  TIMEOUT 600)
target_include_directories(test_remote_e2e PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
add_dependencies(test_remote_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx_tone_file)

# The built program where it cannot put its services on the session bus: what it says.
vyx_add_test(test_offbus_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/main.cpp ${CMAKE_CURRENT_LIST_DIR}/remote/test_offbus_e2e.cpp
  LIBS Qt6::DBus
  TIMEOUT 600)
target_include_directories(test_offbus_e2e PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
add_dependencies(test_offbus_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx_tone_file)

# Ten clients flooding the built program's remote control, and a probe; alone, as a benchmark is.
vyx_add_test(test_remote_flood
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/remote/main.cpp ${CMAKE_CURRENT_LIST_DIR}/remote/test_remote_flood.cpp
  LIBS Qt6::DBus
  TIMEOUT 300)
target_include_directories(test_remote_flood PRIVATE ${PROJECT_SOURCE_DIR}/tests/support ${PROJECT_SOURCE_DIR})
add_dependencies(test_remote_flood IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx_tone_file
  vyx_test_buslistener)
target_compile_definitions(test_remote_flood PRIVATE VYX_BUS_LISTENER="$<TARGET_FILE:vyx_test_buslistener>")
set_tests_properties(test_remote_flood PROPERTIES RUN_SERIAL TRUE)

# Another program's release of the transmitter meets every hold of the window: the radio on a pty.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_remote_window_test(test_outside_release FILES LateCaller.h test_outsiderelease.cpp)
endif()

# The continue after a stop comes while the window waits for the radio (a click's resynchronisation):
# its work runs after that wait. The test binary takes its signals on a thread of its own, as the
# program does, so a real SIGCONT reaches the window.
if(TARGET vyx_mainwindow AND TARGET vyx_simulator)
  vyx_add_test(test_continue
    SOURCES
      ${CMAKE_CURRENT_LIST_DIR}/remote/test_continue.cpp
      ${CMAKE_CURRENT_LIST_DIR}/remote/RemoteWindow.h
    LIBS vyx_mainwindow vyx_simulator Qt6::DBus util
    TIMEOUT 300)
  target_include_directories(test_continue PRIVATE ${PROJECT_SOURCE_DIR})
  add_dependencies(test_continue vyx_tone_file vyx_dummy_driver vyx_language_files)
endif()
