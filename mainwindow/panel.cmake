# The front panel: frequency entry and steps, VFOs, mode, filter, passband, AGC, on/off functions
# and level sliders. vyx_panellogic needs no window; vyx_frontpanel (CFrontPanel) connects it to
# the main window's controls.
if(TARGET vyx_rigcore)
  add_library(vyx_panellogic STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PanelLogic.h
    ${CMAKE_CURRENT_LIST_DIR}/PanelLogic.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelControls.h
    ${CMAKE_CURRENT_LIST_DIR}/PanelControls.cpp)
  target_include_directories(vyx_panellogic PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx_panellogic PUBLIC vyx_rigcore vyx_civ Qt6::Core)

  add_library(vyx_frontpanel STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PanelFront.h
    ${CMAKE_CURRENT_LIST_DIR}/PanelFront.cpp)
  target_include_directories(vyx_frontpanel PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx_frontpanel PUBLIC vyx_panellogic vyx_controls vyx_dialogbase vyx_startup
                        vyx_memcompanions Qt6::Widgets)
  # The main window it sits in (the two libraries use each other).
  target_link_libraries(vyx_frontpanel PUBLIC vyx_mainwindow)
endif()
