#!/usr/bin/env bash
# A library of community song folders (notes.chart and song.ini only, Artist/Song trees) from launch
# to the first title frame of the game (headless, --max-frames 6): the first start, which reads
# every chart and writes the .info caches, and later starts, which read the caches. Wall and CPU
# seconds and the peak memory of the process; then how long a SIGTERM sent in the middle of a first
# start takes to end the game.
# Usage: bench/community_scan_bench.sh [BUILD_DIR] [SONGS]   (needs the content: scripts/make-content.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
songs=${2:-5000}
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/plektora-community-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
echo "== generating $songs community song folders"
"$build/bench/scan_bench" community "$work/lib" "$songs"
du -sh "$work/lib/data" | awk '{print "   " $1 " of charts"}'
scripts/layout.sh "$build" "$work/game" >/dev/null
cp -r "$work/lib/data/." "$work/game/data/"
sync
measure() {
  (cd "$work/game" && /usr/bin/time -f "%e %U %S %M" ./PlektoraVX --headless --max-frames 6 2>&1 >/dev/null | tail -1)
}
echo "== first start (every chart read, caches written)"
measure | awk '{printf "first start: wall %.2f s, CPU %.2f s, peak memory %.0f MiB\n", $1, $2+$3, $4/1024}'
echo "== later starts (caches), median of $runs"
for r in $(seq "$runs"); do measure; done | sort -n | awk '{w[NR]=$1; c[NR]=$2+$3; m=$4} END {n=int((NR+1)/2);
  printf "later start: wall %.2f s (min %.2f), CPU %.2f s, peak memory %.0f MiB\n", w[n], w[1], c[n], m/1024}'
echo "== SIGTERM 1 s into a first start: time from the signal to the end of the process"
find "$work/game/data" -name '*.info' -delete
(cd "$work/game" && exec ./PlektoraVX --headless --max-frames 6 >/dev/null 2>&1) &
pid=$!
sleep 1
sent=$(date +%s%N)
kill -TERM "$pid"
wait "$pid" || true
ended=$(date +%s%N)
echo "ended $(( (ended - sent) / 1000000 )) ms after SIGTERM"
