# The main dialog CIC7000VYXDlg and its panel.
add_library(vyx_mainwindow STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlg.cpp ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXDlg.h)
target_include_directories(vyx_mainwindow PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_mainwindow PUBLIC vyx_dialogbase vyx_shared Qt6::Widgets)
