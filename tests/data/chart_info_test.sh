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

check quarters 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.0}, {"pos": 57, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.5}, {"pos": 114, "lanes": [0,0,1,0,0], "open": 0, "long": 0, "wailing": 1, "kind": "strum", "time": 1.0}, {"pos": 171, "lanes": [0,0,0,1,0], "open": 0, "long": 57, "wailing": 0, "kind": "strum", "time": 1.5}], "bars": [2, 230], "radar": [46, 3, 0, 93, 26, 21], "error": null}' \
    --chart-info "$fixtures/quarters.dat"

check quarters-speed-2 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.0}, {"pos": 114, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.5}, {"pos": 228, "lanes": [0,0,1,0,0], "open": 0, "long": 0, "wailing": 1, "kind": "strum", "time": 1.0}, {"pos": 342, "lanes": [0,0,0,1,0], "open": 0, "long": 114, "wailing": 0, "kind": "strum", "time": 1.5}], "bars": [2, 458], "radar": [46, 6, 0, 93, 26, 21], "error": null}' \
    --chart-info "$fixtures/quarters.dat" --speed 20

check bad-tempo 1 '{"bpm": 120, "notes": [], "bars": [], "radar": [0, 0, 0, 0, 0, 0], "error": "Error:データファイルの記述が正常に読み込めませんでした。(q○の形になっていません)"}' \
    --chart-info "$fixtures/bad_tempo.dat"

check missing 1 "{\"bpm\": 0, \"notes\": [], \"bars\": [], \"radar\": [0, 0, 0, 0, 0, 0], \"error\": \"$fixtures/none.datが存在しないか開けません。\\n\"}" \
    --chart-info "$fixtures/none.dat"

# A song folder's chart as play loads it: our own STEM.dat the same as the file alone ...
check own-song 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.0}, {"pos": 57, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.5}, {"pos": 114, "lanes": [0,0,1,0,0], "open": 0, "long": 0, "wailing": 1, "kind": "strum", "time": 1.0}, {"pos": 171, "lanes": [0,0,0,1,0], "open": 0, "long": 57, "wailing": 0, "kind": "strum", "time": 1.5}], "bars": [2, 230], "radar": [46, 3, 0, 93, 26, 21], "error": null}' \
    --chart-info "$fixtures/own_song" --stem MstG5

# ... and a community chart by the community rules. 120 BPM at resolution 192 (a tick is 1/384 s):
# ticks 0, 48 (HOPO: 48 <= 65 on another lane), 96 (tap, sustained to tick 192), 384 (open, a
# star-power phrase of length 0); one bar of 768 ticks.
check community-song 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.0}, {"pos": 14, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "hopo", "time": 0.125}, {"pos": 28, "lanes": [0,0,1,0,0], "open": 0, "long": 29, "wailing": 0, "kind": "tap", "time": 0.25}, {"pos": 114, "lanes": [0,0,0,0,0], "open": 1, "long": 0, "wailing": 1, "kind": "strum", "time": 1.0}], "bars": [2, 230], "radar": [70, 3, 1, 0, 76, 90], "error": null}' \
    --chart-info "$fixtures/community_song" --stem MstG5

check community-song-speed-2 0 '{"bpm": 120, "notes": [{"pos": 0, "lanes": [1,0,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "strum", "time": 0.0}, {"pos": 28, "lanes": [0,1,0,0,0], "open": 0, "long": 0, "wailing": 0, "kind": "hopo", "time": 0.125}, {"pos": 57, "lanes": [0,0,1,0,0], "open": 0, "long": 57, "wailing": 0, "kind": "tap", "time": 0.25}, {"pos": 228, "lanes": [0,0,0,0,0], "open": 1, "long": 0, "wailing": 1, "kind": "strum", "time": 1.0}], "bars": [2, 458], "radar": [70, 6, 1, 0, 75, 90], "error": null}' \
    --chart-info "$fixtures/community_song/" --stem MstG5 --speed 20

check community-missing-stem 1 "{\"bpm\": 0, \"notes\": [], \"bars\": [], \"radar\": [0, 0, 0, 0, 0, 0], \"error\": \"$fixtures/community_song/notes.chartの譜面を読み込めません。(NovG5: the chart has no notes for this part and difficulty)\\n\"}" \
    --chart-info "$fixtures/community_song" --stem NovG5

[ "$failures" -eq 0 ]
