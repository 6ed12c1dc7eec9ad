# Application object, start-up, language selection and the program's keys; the executable.
add_library(vyx_startup STATIC
  ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXApp.cpp ${CMAKE_CURRENT_LIST_DIR}/IC7000VYXApp.h
  ${CMAKE_CURRENT_LIST_DIR}/DlgLng.cpp ${CMAKE_CURRENT_LIST_DIR}/DlgLng.h
  ${CMAKE_CURRENT_LIST_DIR}/KeyHandling.cpp ${CMAKE_CURRENT_LIST_DIR}/KeyHandling.h)
target_include_directories(vyx_startup PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_startup PUBLIC vyx_backup vyx_mainwindow vyx_dialogbase vyx_shared vyx_platform vyx_resources Qt6::Widgets)

add_executable(IC7000VYX ${CMAKE_CURRENT_LIST_DIR}/main.cpp ${CMAKE_CURRENT_LIST_DIR}/TestProbe.cpp ${CMAKE_CURRENT_LIST_DIR}/TestProbe.h)
target_link_libraries(IC7000VYX PRIVATE vyx_startup)
# The program's exit() (main.cpp) is the one the libraries' calls bind to.
target_link_options(IC7000VYX PRIVATE "LINKER:--export-dynamic-symbol=exit")
# The program folder is complete only with its language files (Zembrak: companion/).
add_dependencies(IC7000VYX vyx_language_files)
