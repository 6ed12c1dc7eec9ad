#!/usr/bin/env bash
# end-matrix.sh [-j N] [--bin <build>/bin] [--filter <cells>] [build dir]: runs every cell of the
# end matrix (tests/mainwindow/shutdown/test_endmatrix_e2e.cpp: each cause of an end, alone or with
# a second one, x each state x each link to the radio x the user's VFO), N shards side by side
# (default: the cores), each under scripts/test-services.sh. --filter names cells by gtest
# patterns, several joined by ':' ('SIGTERM_*:*_netdriver'). --bin runs the cells against another
# build's program folder (the same test, another program). Prints each cell's line and the
# failures; its status is 1 when any cell failed.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
bin=""
filter="*"
build="$root/build-asan"
while [ $# -gt 0 ]; do
  case "$1" in
    -j) jobs="$2"; shift 2 ;;
    --bin) bin="$2"; shift 2 ;;
    --filter) filter="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
test="$build/tests-bin/test_endmatrix_e2e"
[ -x "$test" ] || { echo "no $test: build the tests first (./test builds them)" >&2; exit 2; }
logs="$(mktemp -d "${TMPDIR:-/tmp}/vyx-end-matrix.XXXXXX")"
# Each pattern of the list names cells of the whole table.
filter="EndMatrixWhole.${filter//:/:EndMatrixWhole.}"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0" UBSAN_OPTIONS="print_stacktrace=1"
[ -n "$bin" ] && export VYX_BIN_DIR="$bin"
pids=()
# The shards run in the background, and a script's shell starts a job in the background with
# SIGINT and SIGQUIT ignored, which the program keeps ignored (as it must, started so): each shard
# gets both at their defaults, as a command in the foreground does (as scripts/desktop.sh gives
# them to its command), so that the cells of Ctrl-C and Ctrl-\ test them. (A Ctrl-C at the
# terminal then ends the shards too.)
for ((i = 0; i < jobs; i++)); do
  GTEST_TOTAL_SHARDS="$jobs" GTEST_SHARD_INDEX="$i" env --default-signal=INT,QUIT \
    "$root/scripts/test-services.sh" "$test" --whole --gtest_filter="$filter" >"$logs/shard-$i.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
grep -h '^\[ [A-Za-z][^ ]* \]' "$logs"/shard-*.log | sort || true
echo "--- failed cells:"
grep -h '^\[  FAILED  \] EndMatrixWhole\.[^ ]*' -o "$logs"/shard-*.log | sort -u | sed 's/^\[  FAILED  \] //' || true
echo "--- logs: $logs"
exit $status
