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
vyx_add_test(test_smalldialogs
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_smalldialogs.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
          ${VYX_CONTROLS_TEST_DIR}/ModalHelper.h
  LIBS vyx_controls TIMEOUT 60)
vyx_add_test(test_colourscheme
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_colourscheme.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls TIMEOUT 60)
vyx_add_test(test_sliders
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_sliders.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls Qt6::Test TIMEOUT 60)
vyx_add_test(test_buttons
  SOURCES ${VYX_CONTROLS_TEST_DIR}/test_buttons.cpp ${VYX_CONTROLS_TEST_DIR}/widgets_main.cpp
  LIBS vyx_controls Qt6::Test TIMEOUT 60)
