# The main dialog CIC7000VYXDlg: start-up, timer, shutdown, the panel the rig logic fills, the
# start-up programs and the link behind the window.
set(_vyx_mainwindow_sources
  ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlg.h
  ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlgCompanions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlgLastWord.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ScanHostAdapter.cpp ${CMAKE_CURRENT_LIST_DIR}/ScanHostAdapter.h
  ${CMAKE_CURRENT_LIST_DIR}/CompanionPlacement.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FramePlacement.cpp ${CMAKE_CURRENT_LIST_DIR}/FramePlacement.h
  ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.cpp ${CMAKE_CURRENT_LIST_DIR}/WindowPlacement.h
  ${CMAKE_CURRENT_LIST_DIR}/Mini.cpp ${CMAKE_CURRENT_LIST_DIR}/Mini.h
  ${CMAKE_CURRENT_LIST_DIR}/SetMode.cpp ${CMAKE_CURRENT_LIST_DIR}/SetModeDialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/SetMode.h
  ${CMAKE_CURRENT_LIST_DIR}/MainLink.h
  ${CMAKE_CURRENT_LIST_DIR}/MainLook.cpp ${CMAKE_CURRENT_LIST_DIR}/MainLook.h
  ${CMAKE_CURRENT_LIST_DIR}/TxRx.cpp ${CMAKE_CURRENT_LIST_DIR}/TxRx.h
  ${CMAKE_CURRENT_LIST_DIR}/RemoteControlRequests.cpp)
# The connection set-up of the link layer, when this tree has it; otherwise the window runs
# off line.
set(_vyx_have_connection_setup OFF)
if(TARGET vyx_link)
  get_target_property(_vyx_link_sources vyx_link SOURCES)
  foreach(_src ${_vyx_link_sources})
    if(_src MATCHES "ConnectionSetup\\.cpp$")
      set(_vyx_have_connection_setup ON)
    endif()
  endforeach()
endif()
if(_vyx_have_connection_setup)
  list(APPEND _vyx_mainwindow_sources ${CMAKE_CURRENT_LIST_DIR}/MainLinkConnection.cpp)
else()
  list(APPEND _vyx_mainwindow_sources ${CMAKE_CURRENT_LIST_DIR}/MainLinkNone.cpp)
endif()
add_library(vyx_mainwindow STATIC ${_vyx_mainwindow_sources})
target_include_directories(vyx_mainwindow PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_mainwindow PUBLIC vyx_rigcore vyx_link vyx_controls vyx_dialogbase vyx_shared
                      vyx_platform vyx_resources Qt6::Widgets)
# The companion windows and pages, the link-failure dialog.
target_link_libraries(vyx_mainwindow PUBLIC vyx_appdialogs vyx_scanner vyx_skeds vyx_audio vyx_setup vyx_tools
                      vyx_integration vyx_memcompanions vyx_memories)
# The application object (settings store, program folder, version): the two libraries use each
# other.
target_link_libraries(vyx_mainwindow PUBLIC vyx_startup)
target_link_libraries(vyx_mainwindow PUBLIC vyx_frontpanel)
target_link_libraries(vyx_mainwindow PUBLIC vyx_bandpanel)
# The start-up programs (StartupPrograms.cpp) are built with the tools' Startup.dat library.
target_link_libraries(vyx_mainwindow PUBLIC vyx_startupfile)
