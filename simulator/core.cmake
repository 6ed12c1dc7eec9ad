# The in-process simulated transceiver (Qt Core only, no widgets).
add_library(vyx_simulator STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SimulatedRig.h
  ${CMAKE_CURRENT_LIST_DIR}/SimulatedRig.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFile.h
  ${CMAKE_CURRENT_LIST_DIR}/MemoryFile.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RigStateFile.h
  ${CMAKE_CURRENT_LIST_DIR}/RigStateFile.cpp)
target_include_directories(vyx_simulator PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_simulator PUBLIC Qt6::Core)
