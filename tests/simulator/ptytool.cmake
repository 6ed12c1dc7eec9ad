# vyx-simpty, started as a process, with the program's serial engines on its tty.
vyx_add_test(test_ptytool
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ptytool/test_ptytool.cpp ${CMAKE_CURRENT_LIST_DIR}/../app/link/PtyPair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/../app/link/main.cpp
  LIBS vyx_link util Qt6::Widgets
  TIMEOUT 60)
add_dependencies(test_ptytool vyx-simpty)

# Debian's rigctl against vyx-simpty in each model, echo on and off.
vyx_add_test(test_rigctl
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ptytool/test_rigctl.cpp
  LIBS Qt6::Core
  TIMEOUT 300)
add_dependencies(test_rigctl vyx-simpty)
