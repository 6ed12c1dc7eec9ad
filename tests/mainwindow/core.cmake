# Rig state, frame parser and polling.
if(TARGET vyx_rigcore)
  vyx_add_test(test_rigcore
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/core/RigRecorders.h
            ${CMAKE_CURRENT_LIST_DIR}/core/test_frameparser.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core/test_poller.cpp
            ${CMAKE_CURRENT_LIST_DIR}/core/main.cpp
    LIBS vyx_rigcore
    TIMEOUT 60)
  target_include_directories(test_rigcore PRIVATE ${PROJECT_SOURCE_DIR})
endif()
