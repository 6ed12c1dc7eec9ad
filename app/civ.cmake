# CI-V frames and sender, conversions, frame queue, worker-thread base, command engine and
# debug log. No widgets: tests and benchmarks use them directly.
add_library(vyx_civ STATIC
  CivTransport.h
  CivFrame.h CivFrame.cpp
  Conversions.h Conversions.cpp
  FrameFifo.h FrameFifo.cpp
  Thread.h Thread.cpp
  GestCommand.h GestCommand.cpp
  KeyAnswers.h KeyAnswers.cpp
  DebugLog.h DebugLog.cpp
  DebugLogLanguage.h)
target_include_directories(vyx_civ PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vyx_civ PUBLIC vyx_pumpwait vyx_textcodec vyx_platform Qt6::Core)
