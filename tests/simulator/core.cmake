# Tests of the in-process simulated transceiver.
vyx_add_test(test_simulated_rig SOURCES core/test_simulated_rig.cpp core/main.cpp LIBS vyx_simulator TIMEOUT 60)
vyx_add_test(test_simulated_scan SOURCES core/test_simulated_scan.cpp core/main.cpp LIBS vyx_simulator TIMEOUT 60)
