#!/bin/sh
# The --chart-info tool end to end: exact JSON on standard output and the exit code.
# Usage: chart_info_test.sh PROGRAM FIXTURE_DIR
set -u
program=$1
fixtures=$2
failures=0

check() {   # name expected-exit expected-output args...
    name=$1; expectedExit=$2; expected=$3; shift 3
    output=$("$program" "$@")
    status=$?
    if [ "$status" -ne "$expectedExit" ] || [ "$output" != "$expected" ]; then
        echo "FAIL $name (exit $status)"
        echo "  got:      $output"
        echo "  expected: $expected"
        failures=$((failures + 1))
    fi
}

check quarters 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "time": 0.0}, {"pos": 57, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "time": 0.5}, {"pos": 114, "lanes": [0,0,1,0,0], "open": 0, "long": 0, "wailing": 1, "time": 1.0}, {"pos": 171, "lanes": [0,0,0,1,0], "open": 0, "long": 57, "wailing": 0, "time": 1.5}], "bars": [2, 230], "radar": [46, 3, 0, 93, 26, 21], "error": null}' \
    --chart-info "$fixtures/quarters.dat"

check quarters-speed-2 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "time": 0.0}, {"pos": 114, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "time": 0.5}, {"pos": 228, "lanes": [0,0,1,0,0], "open": 0, "long": 0, "wailing": 1, "time": 1.0}, {"pos": 342, "lanes": [0,0,0,1,0], "open": 0, "long": 114, "wailing": 0, "time": 1.5}], "bars": [2, 458], "radar": [46, 6, 0, 93, 26, 21], "error": null}' \
    --chart-info "$fixtures/quarters.dat" --speed 20

check bad-tempo 1 '{"bpm": 120, "notes": [], "bars": [], "radar": [0, 0, 0, 0, 0, 0], "error": "Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"}' \
    --chart-info "$fixtures/bad_tempo.dat"

check missing 1 "{\"bpm\": 0, \"notes\": [], \"bars\": [], \"radar\": [0, 0, 0, 0, 0, 0], \"error\": \"$fixtures/none.datが存在しないか開けません。\\n\"}" \
    --chart-info "$fixtures/none.dat"

[ "$failures" -eq 0 ]
