# Serial engines, port enumeration, rig driver binding and connection set-up.
vyx_add_test(test_link_serial
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/test_serial.cpp ${CMAKE_CURRENT_LIST_DIR}/link/test_serialenum.cpp ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.h ${CMAKE_CURRENT_LIST_DIR}/link/main.cpp
  LIBS vyx_link util Qt6::Widgets
  TIMEOUT 60)

add_library(test_partial_driver MODULE ${CMAKE_CURRENT_LIST_DIR}/link/PartialDriver.cpp)
target_include_directories(test_partial_driver PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(test_partial_driver PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin CXX_VISIBILITY_PRESET hidden)

vyx_add_test(test_link_driver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/test_rigdriver.cpp ${CMAKE_CURRENT_LIST_DIR}/link/main.cpp
  LIBS vyx_link Qt6::Widgets
  TIMEOUT 60)
add_dependencies(test_link_driver vyx_dummy_driver test_partial_driver)
target_compile_definitions(test_link_driver PRIVATE VYX_PARTIAL_DRIVER="$<TARGET_FILE:test_partial_driver>")

add_library(test_scripted_driver MODULE ${CMAKE_CURRENT_LIST_DIR}/link/ScriptedDriver.cpp)
target_include_directories(test_scripted_driver PRIVATE ${PROJECT_SOURCE_DIR})
set_target_properties(test_scripted_driver PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests-bin CXX_VISIBILITY_PRESET hidden)

vyx_add_test(test_link_connection
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/test_connection.cpp ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.h ${CMAKE_CURRENT_LIST_DIR}/link/main.cpp
  LIBS vyx_link vyx_simulator util Qt6::Widgets
  TIMEOUT 120)
add_dependencies(test_link_connection vyx_dummy_driver test_partial_driver test_scripted_driver)
target_compile_definitions(test_link_connection PRIVATE
  VYX_PARTIAL_DRIVER="$<TARGET_FILE:test_partial_driver>" VYX_SCRIPTED_DRIVER="$<TARGET_FILE:test_scripted_driver>")

# The built program with the dummy driver and with vyx-simpty on a pseudo-terminal.
# Some 110 s on a quiet machine; a busy two-core machine takes several times that: the signals in
# the start-up's dialogs run as an entry of their own.
vyx_add_test(test_link_e2e
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/test_link_e2e.cpp
  LIBS Qt6::Core
  TIMEOUT 600
  PARTS dialogs Dialogs/*)
add_dependencies(test_link_e2e IC7000VYX Zembrak vyx_language_files vyx_dummy_driver vyx-simpty)
