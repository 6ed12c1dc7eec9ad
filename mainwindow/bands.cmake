# Duplex and reverse, band table and stacking, band scale page, clipboard tuning, tone picker.
# The window-free logic (band plan, stacking registers, clipboard texts, duplex rewrite of the
# bank files) and the panel that wires it to the main window's controls.
# The memory banks are built after this folder; their targets are linked by name.
if(TARGET vyx_rigcore)
  add_library(vyx_bandpanel STATIC
    ${CMAKE_CURRENT_LIST_DIR}/PanelBands.h ${CMAKE_CURRENT_LIST_DIR}/PanelBands.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelClipboard.h ${CMAKE_CURRENT_LIST_DIR}/PanelClipboard.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelDuplex.h ${CMAKE_CURRENT_LIST_DIR}/PanelDuplex.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PanelBandsWindow.h ${CMAKE_CURRENT_LIST_DIR}/PanelBandsWindow.cpp
    ${CMAKE_CURRENT_LIST_DIR}/BandScale.h ${CMAKE_CURRENT_LIST_DIR}/BandScale.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TonePicker.h ${CMAKE_CURRENT_LIST_DIR}/TonePicker.cpp)
  target_include_directories(vyx_bandpanel PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx_bandpanel PUBLIC vyx_rigcore vyx_panellogic vyx_memories vyx_memfiles vyx_controls vyx_dialogbase
                        vyx_shared vyx_platform vyx_resources Qt6::Widgets)
endif()
