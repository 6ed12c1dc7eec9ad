vyx_add_test(test_startup
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_startup.cpp
  LIBS vyx_startup Qt6::Test
  TIMEOUT 600)
# The tests copy the built program folder: it must be complete, with the dummy rig driver the
# main window reaches the simulated transceiver through.
add_dependencies(test_startup IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
target_compile_definitions(test_startup PRIVATE VYX_FIRST_RUN_INI="${PROJECT_SOURCE_DIR}/resources/first-run/IC7000VYX.ini")

# Four starts of the built program, one of them on a desktop of its own, which waits up to three
# minutes for the main window on a busy machine: two minutes were not enough for all four on two
# busy cores.
vyx_add_test(test_startup_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_startup_e2e.cpp
  LIBS Qt6::Core
  TIMEOUT 600)
add_dependencies(test_startup_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
target_compile_definitions(test_startup_e2e PRIVATE
  VYX_FIRST_RUN_INI="${PROJECT_SOURCE_DIR}/resources/first-run/IC7000VYX.ini"
  VYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

vyx_add_test(test_datafiles_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_datafiles_e2e.cpp
  LIBS Qt6::Core
  TIMEOUT 600)
add_dependencies(test_datafiles_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)

# scripts/desktop.sh, through which ./run starts the program, with this test program as its command.
vyx_add_test(test_desktop_script
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_desktop_script.cpp
  LIBS Qt6::Core Qt6::DBus
  TIMEOUT 300)
target_compile_definitions(test_desktop_script PRIVATE VYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")

# ./run in a terminal: desktop.sh with the built program as a terminal's job, ended by Ctrl-C and
# by the terminal closing.
vyx_add_test(test_terminal_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_terminal_e2e.cpp
  LIBS Qt6::Core
  TIMEOUT 600)
add_dependencies(test_terminal_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver)
target_compile_definitions(test_terminal_e2e PRIVATE
  VYX_FIRST_RUN_INI="${PROJECT_SOURCE_DIR}/resources/first-run/IC7000VYX.ini"
  VYX_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
