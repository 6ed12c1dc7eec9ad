#!/usr/bin/env bash
# build.sh <build-dir> [cmake options...]: configure (once) and build with Ninja.
# VYX_BUILD_JOBS sets the number of parallel jobs (default: every core); VYX_BUILD_TARGETS, when
# set, names the targets to build (default: all).
# Compiles go through ccache when it is there; CCACHE_BASEDIR makes paths relative to the
# checkout, so another clone of the same tree on this machine hits the same cache.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="$1"; shift
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  # The precompiled headers (cmake/VyxPrecompiled.cmake): without these ccache compiles every
  # file that uses one and keeps none of them.
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:+$CCACHE_SLOPPINESS,}pch_defines,time_macros"
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" "$@"
targets=()
if [ -n "${VYX_BUILD_TARGETS:-}" ]; then
  read -r -a names <<<"$VYX_BUILD_TARGETS"
  targets=(--target "${names[@]}")
fi
cmake --build "$dir" -j"${VYX_BUILD_JOBS:-$(nproc)}" "${targets[@]}"
