# The dummy rig driver, loaded from a temporary program folder.
vyx_add_test(test_dummydriver
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dummydriver/test_dummydriver.cpp ${CMAKE_CURRENT_LIST_DIR}/../app/link/main.cpp
  LIBS vyx_platform Qt6::Widgets ${CMAKE_DL_LIBS}
  TIMEOUT 60)
add_dependencies(test_dummydriver vyx_dummy_driver)
target_include_directories(test_dummydriver PRIVATE ${PROJECT_SOURCE_DIR})
