# Link-failure dialog and About box.
add_library(vyx_appdialogs STATIC
  ${CMAKE_CURRENT_LIST_DIR}/NoPort.cpp ${CMAKE_CURRENT_LIST_DIR}/NoPort.h
  ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/AboutDlg.h)
target_include_directories(vyx_appdialogs PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_appdialogs PUBLIC vyx_dialogbase vyx_shared vyx_platform vyx_resources Qt6::Widgets)
