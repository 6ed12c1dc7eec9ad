# Serial transports, serial-port enumeration, rig driver binding and connection set-up.
add_library(vyx_link STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SerialFrameRing.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialFrameRing.h
  ${CMAKE_CURRENT_LIST_DIR}/SerialTty.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialTty.h
  ${CMAKE_CURRENT_LIST_DIR}/SerialPort.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialPort.h
  ${CMAKE_CURRENT_LIST_DIR}/SerialEx.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialEx.h
  ${CMAKE_CURRENT_LIST_DIR}/SerialEnum.cpp ${CMAKE_CURRENT_LIST_DIR}/SerialEnum.h
  ${CMAKE_CURRENT_LIST_DIR}/RigDriver.cpp ${CMAKE_CURRENT_LIST_DIR}/RigDriver.h
  ${CMAKE_CURRENT_LIST_DIR}/ConnectionSetup.cpp ${CMAKE_CURRENT_LIST_DIR}/ConnectionSetup.h
  ${CMAKE_CURRENT_LIST_DIR}/CivTransport.h)
target_include_directories(vyx_link PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_link PUBLIC vyx_civ vyx_shared vyx_platform vyx_resources Qt6::Core Qt6::SerialPort ${CMAKE_DL_LIBS})
