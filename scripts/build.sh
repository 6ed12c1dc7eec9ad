#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configure (once) and build with Ninja.
# VYX_BUILD_JOBS sets the number of parallel jobs (default: every core).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
cmake -S "$root" -B "$dir" -G Ninja "$@"
cmake --build "$dir" -j"${VYX_BUILD_JOBS:-$(nproc)}"
