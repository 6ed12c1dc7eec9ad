# vyx-lanserver started as a process and spoken to over TCP. The driver's own tests against the
# server in process live with the network driver's (tests/netdriver).
if(TARGET vyx-lanserver)
  vyx_add_test(test_lanserver_tool
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/lanserver/test_lanserver_tool.cpp
    LIBS vyx_lanframe Qt6::Network
    TIMEOUT 60)
  add_dependencies(test_lanserver_tool vyx-lanserver)
endif()
