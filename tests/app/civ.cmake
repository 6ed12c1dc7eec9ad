# Tests of the CI-V core (app/civ.cmake): one executable per unit.
vyx_add_test(test_civ_conversions SOURCES civ/test_conversions.cpp civ/main.cpp LIBS vyx_civ TIMEOUT 60)
vyx_add_test(test_civ_frames SOURCES civ/test_frames.cpp civ/main.cpp LIBS vyx_civ TIMEOUT 60)
vyx_add_test(test_civ_fifo_thread SOURCES civ/test_fifo_thread.cpp civ/main.cpp LIBS vyx_civ TIMEOUT 60)
vyx_add_test(test_civ_debuglog SOURCES civ/test_debuglog.cpp civ/main.cpp LIBS vyx_civ TIMEOUT 120)
# The command engine against the simulated transceiver, echo on and off.
if(TARGET vyx_simulator)
  # Timed exchanges with the simulated radio: a busy two-core machine takes several times as long.
  vyx_add_test(test_civ_engine SOURCES civ/test_engine.cpp civ/main.cpp LIBS vyx_civ vyx_simulator TIMEOUT 300)
endif()
