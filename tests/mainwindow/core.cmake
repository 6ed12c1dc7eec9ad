# Rig state, frame parser and polling.
if(TARGET vyx_rigcore)
  set(_rigcore_libs vyx_rigcore)
  set(_rigcore_sources
    ${CMAKE_CURRENT_LIST_DIR}/core/RigRecorders.h
    ${CMAKE_CURRENT_LIST_DIR}/core/test_rigstate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/test_frameparser.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/test_poller.cpp
    ${CMAKE_CURRENT_LIST_DIR}/core/main.cpp)
  # Against the simulated transceiver through the real sender and engine.
  if(TARGET vyx_simulator)
    list(APPEND _rigcore_sources ${CMAKE_CURRENT_LIST_DIR}/core/test_live_rig.cpp)
    list(APPEND _rigcore_libs vyx_simulator)
  endif()
  vyx_add_test(test_rigcore SOURCES ${_rigcore_sources} LIBS ${_rigcore_libs} TIMEOUT 60)
  target_include_directories(test_rigcore PRIVATE ${PROJECT_SOURCE_DIR})
endif()
