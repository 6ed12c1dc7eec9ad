# Link-failure dialog and About box (app/dialogs.cmake).
vyx_add_test(test_appdialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogs/test_appdialogs.cpp ${CMAKE_CURRENT_LIST_DIR}/dialogs/main.cpp
  LIBS vyx_appdialogs Qt6::Test
  TIMEOUT 60)
