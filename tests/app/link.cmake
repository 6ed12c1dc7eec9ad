# Serial engines, port enumeration, rig driver binding and connection set-up.
vyx_add_test(test_link_serial
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/link/test_serial.cpp ${CMAKE_CURRENT_LIST_DIR}/link/test_serialenum.cpp ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.cpp
          ${CMAKE_CURRENT_LIST_DIR}/link/PtyPair.h ${CMAKE_CURRENT_LIST_DIR}/link/main.cpp
  LIBS vyx_link util Qt6::Widgets
  TIMEOUT 60)
