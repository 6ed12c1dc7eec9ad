# Split.Dat, without widgets.
add_library(vyx_splitfile STATIC ${CMAKE_CURRENT_LIST_DIR}/SplitFile.cpp ${CMAKE_CURRENT_LIST_DIR}/SplitFile.h)
target_include_directories(vyx_splitfile PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_splitfile PUBLIC vyx_textcodec Qt6::Core)

# The memory page, the split presets and the quick-set window: the companions the main window
# creates of the memory area.
add_library(vyx_memcompanions STATIC
  ${CMAKE_CURRENT_LIST_DIR}/MemPage.cpp ${CMAKE_CURRENT_LIST_DIR}/MemPage.h
  ${CMAKE_CURRENT_LIST_DIR}/SplitPage.cpp ${CMAKE_CURRENT_LIST_DIR}/SplitPage.h
  ${CMAKE_CURRENT_LIST_DIR}/QuickSet.cpp ${CMAKE_CURRENT_LIST_DIR}/QuickSet.h)
target_include_directories(vyx_memcompanions PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_memcompanions PUBLIC vyx_splitfile vyx_memfiles vyx_mainhost vyx_civ vyx_controls vyx_companioncontrols vyx_dialogbase vyx_shared vyx_platform vyx_resources Qt6::Widgets)
