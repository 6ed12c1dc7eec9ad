# Rig state, frame parser and polling: the main window's logic that needs no window.
# Built once the CI-V conversions (vyx_civ) are there.
if(TARGET vyx_civ)
  add_library(vyx_rigcore STATIC
    ${CMAKE_CURRENT_LIST_DIR}/RigState.h
    ${CMAKE_CURRENT_LIST_DIR}/RigState.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RigPanel.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameParser.h
    ${CMAKE_CURRENT_LIST_DIR}/FrameParser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Poller.h
    ${CMAKE_CURRENT_LIST_DIR}/Poller.cpp)
  target_include_directories(vyx_rigcore PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(vyx_rigcore PUBLIC vyx_civ Qt6::Core)
endif()
