#!/usr/bin/env bash
# The library scan at 5,000 songs (each a conf.txt, eight .info and eight .ski files), warm cache:
#  1. scan_bench: wall time, the reader's system calls and peak memory, single-threaded reader
#     against the threaded one through io_uring and through openat, with a digest of the library
#     each built (they must agree);
#  2. strace -c -f of one scan of each (every system call of the process, folder walk included);
#  3. the game from launch to its first title frame (headless, --max-frames 6: five progress
#     frames, then the title), with the 5,000 songs and with the demo songs only.
# Usage: bench/scan_bench.sh [BUILD_DIR] [SONGS]   (needs the content: scripts/make-content.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
songs=${2:-5000}
runs=${RUNS:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/plektora-scan-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
bench="$build/bench/scan_bench"

echo "== generating $songs songs"
"$bench" generate "$work/lib" "$songs"
echo "== scan, warm cache, median of $runs"
for mode in serial ring openat; do "$bench" "$mode" "$work/lib" "$runs"; done
"$bench" ring "$work/lib" "$runs" 1
if command -v strace >/dev/null 2>&1; then
  echo "== system calls of one process (two scans: warm-up and one measured)"
  for mode in serial ring openat; do
    strace -c -f -o "$work/strace-$mode" "$bench" "$mode" "$work/lib" 1 >/dev/null
    total=$(awk '/^100.00/ {print $4}' "$work/strace-$mode")
    top=$(awk 'NR>2 && $1 ~ /^[0-9.]+$/ && $1 != "100.00" {printf "%s %s, ", $NF, $4} NR>8 {exit}' "$work/strace-$mode")
    echo "$mode: $total calls; ${top%, }"
  done
fi
if [ -d "$build/content" ]; then
  echo "== launch to the first title frame (headless), wall and CPU seconds, median of $runs"
  for lib in demo full; do
    scripts/layout.sh "$build" "$work/game-$lib" >/dev/null
    [ "$lib" = full ] && cp -r "$work/lib/data/." "$work/game-$lib/data/"
    (cd "$work/game-$lib" && ./PlektoraVX --headless --max-frames 6 >/dev/null 2>&1)   # warm-up
    for r in $(seq "$runs"); do
      (cd "$work/game-$lib" && /usr/bin/time -f "%e %U %S %M" ./PlektoraVX --headless --max-frames 6 2>&1 >/dev/null | tail -1)
    done | sort -n | awk -v lib="$lib" '{w[NR]=$1; c[NR]=$2+$3; m=$4} END {n=int((NR+1)/2);
      printf "%s library: wall %.2f s (min %.2f), CPU %.2f s, peak memory %.0f MiB\n", lib, w[n], w[1], c[n], m/1024}'
  done
fi
