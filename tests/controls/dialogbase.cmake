vyx_add_test(test_dialogbase
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dialogbase_main.cpp ${CMAKE_CURRENT_LIST_DIR}/test_dialogbase.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_dialogtexts.cpp
  LIBS vyx_dialogbase Qt6::Test
  TIMEOUT 60)
