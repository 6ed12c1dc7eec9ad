# Dialog base: CMyFontDialog, CTabPageSSL and the builder that makes dialogs from the tables in
# resources/.
add_library(vyx_dialogbase STATIC
  ${CMAKE_CURRENT_LIST_DIR}/DialogBuilder.cpp ${CMAKE_CURRENT_LIST_DIR}/DialogBuilder.h
  ${CMAKE_CURRENT_LIST_DIR}/OneLineField.cpp ${CMAKE_CURRENT_LIST_DIR}/OneLineField.h
  ${CMAKE_CURRENT_LIST_DIR}/MyFontDialog.cpp ${CMAKE_CURRENT_LIST_DIR}/MyFontDialog.h
  ${CMAKE_CURRENT_LIST_DIR}/TabPageSSL.cpp ${CMAKE_CURRENT_LIST_DIR}/TabPageSSL.h)
target_include_directories(vyx_dialogbase PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_dialogbase PUBLIC vyx_shared vyx_platform vyx_resources Qt6::Widgets Qt6::Gui)
