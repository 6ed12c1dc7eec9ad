#!/usr/bin/env bash
# tsan.sh: builds the test programs of the program's threaded parts (the command engine and its
# queues, the debug log's writer, the serial engines against a pty, the connection set-up (a rig
# driver's data reaches the engine from the driver's thread), the dummy driver, the network
# driver's session
# against the LAN test server, the rig logic against the simulated transceiver, the scan thread)
# with ThreadSanitizer in build-tsan/ and runs them. Any data race fails the run. Qt is not built
# with the sanitizer: the interceptors it calls (malloc, memmove, free on its own lists, such as the
# event queue two threads post to under a lock the tool cannot see) are not counted as accesses
# (ignore_noninstrumented_modules), while every access of the program's own code still is; and
# tests/tsan.supp lists, with a reason each, what else lies wholly inside Qt's own code.
# VYX_BUILD_ONLY=1 builds the test programs and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VYX_TSAN_BUILD_DIR:-$root/build-tsan}"
tests=(test_civ_fifo_thread test_civ_engine test_civ_debuglog test_link_serial test_link_connection test_dummydriver test_rigcore
       test_netdriver_session test_scangest)
VYX_BUILD_TARGETS="${tests[*]}" "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_TSAN=ON \
  -DVYX_BUILD_TESTS=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
[ "${VYX_BUILD_ONLY:-}" = 1 ] && exit 0
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ignore_noninstrumented_modules=1 suppressions=$root/tests/tsan.supp"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
ctest --test-dir "$build" -R "$pattern" --output-on-failure -j"${VYX_TSAN_JOBS:-2}"
