# vyx-simpty, started as a process, with the program's serial engines on its tty.
vyx_add_test(test_ptytool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ptytool/test_ptytool.cpp ${CMAKE_CURRENT_LIST_DIR}/../app/link/PtyPair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../app/link/main.cpp
  LIBS vyx_link util Qt6::Widgets
  TIMEOUT 60)
add_dependencies(test_ptytool vyx-simpty)
