#!/usr/bin/env bash
# Configures BUILD_DIR (default build) and builds the named targets, or everything when none is
# named. Uses ccache when it is installed, so rebuilds in several checkouts share their object files.
# Usage: scripts/build.sh [BUILD_DIR [TARGET...]]
set -euo pipefail
build=${1:-build}
[ $# -gt 0 ] && shift
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(pwd)}
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
