#!/usr/bin/env bash
# fuzz.sh [seconds]: builds the libFuzzer targets of tests/fuzz with clang in build-fuzz/ and runs
# each for a bounded time (default 15 s) on a copy of its seed corpus. A crash, a sanitizer report
# or a timeout fails the run; the input that caused it stays in build-fuzz/fuzz-artifacts/ and is
# named in the output. VYX_BUILD_ONLY=1 builds the targets and stops.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-${VYX_FUZZ_SECONDS:-15}}"
build="${VYX_FUZZ_BUILD_DIR:-$root/build-fuzz}"
VYX_BUILD_TARGETS=vyx_fuzzers "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVYX_FUZZ=ON \
  -DVYX_BUILD_TESTS=OFF -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
[ "${VYX_BUILD_ONLY:-}" = 1 ] && exit 0
artifacts="$build/fuzz-artifacts"
mkdir -p "$artifacts"
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
jobs="${VYX_FUZZ_JOBS:-2}"
failed=0
run_one() {
  local bin="$1" name corpus work
  name="$(basename "$bin")"
  corpus="$root/tests/fuzz/corpus/$name"
  work="$build/fuzz-corpus/$name"
  rm -rf "$work"
  mkdir -p "$work"
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  if "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
       -artifact_prefix="$artifacts/$name-" "$work" >"$build/fuzz-$name.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -c . "$build/fuzz-$name.log" || true) log lines)"
  else
    echo "fuzz $name: FAILED; input kept in: $(ls -1 "$artifacts"/"$name"-* 2>/dev/null | tr '\n' ' ')"
    tail -n 40 "$build/fuzz-$name.log"
    return 1
  fi
}
export -f run_one
export root build seconds artifacts
bins=("$build"/fuzz-bin/fuzz_*)
if [ ! -x "${bins[0]}" ]; then
  echo "no fuzz targets were built" >&2
  exit 1
fi
printf '%s\n' "${bins[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} || failed=1
exit $failed
