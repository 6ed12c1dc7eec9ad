set(VYX_CONTROLS_TEST_DIR ${CMAKE_CURRENT_LIST_DIR})
vyx_add_test(test_numedit
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_numedit.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls TIMEOUT 60)
vyx_add_test(test_grid
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_grid.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls TIMEOUT 60)
vyx_add_test(test_maskedit
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_maskedit.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls TIMEOUT 60)
