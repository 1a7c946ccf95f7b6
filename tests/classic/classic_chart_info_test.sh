#!/bin/sh
# The --chart-info FILE --classic tool end to end: exact JSON on standard output and the exit code,
# for a good chart and the charts the classic screen refuses.
# Usage: classic_chart_info_test.sh PROGRAM FIXTURE_DIR WORK_DIR
set -u
program=$1
fixtures=$2
work=$3
failures=0
mkdir -p "$work"

check() {   # name expected-exit expected-output args...
    name=$1; expectedExit=$2; expected=$3; shift 3
    output=$("$program" "$@")
    status=$?
    if [ "$status" -ne "$expectedExit" ] || [ "$output" != "$expected" ]; then
        echo "FAIL $name (exit $status)"
        echo "  got:      $(printf '%s' "$output" | head -c 400)"
        echo "  expected: $expected"
        failures=$((failures + 1))
    fi
}

check quarters 0 '{"bpm": 120, "notes": [{"pos": 0, "kind": 0}, {"pos": 57, "kind": 3}, {"pos": 114, "kind": 6}, {"pos": 171, "kind": 7}], "bars": [0], "error": null}' \
    --chart-info "$fixtures/quarters.dat" --classic

check quarters-speed-2 0 '{"bpm": 120, "notes": [{"pos": 0, "kind": 0}, {"pos": 114, "kind": 3}, {"pos": 228, "kind": 6}, {"pos": 342, "kind": 7}], "bars": [0], "error": null}' \
    --chart-info "$fixtures/quarters.dat" --classic --speed 20

check bad-signature 1 '{"bpm": 120, "notes": [], "bars": [], "error": "Error:データファイルの記述が正常に読み込めませんでした。(z○/○の形になっていません)"}' \
    --chart-info "$fixtures/bad_signature.dat" --classic

check no-tempo 1 "{\"bpm\": 0, \"notes\": [], \"bars\": [], \"error\": \"$fixtures/no_tempo.datファイル内にBPMの表記がありません。\\n\"}" \
    --chart-info "$fixtures/no_tempo.dat" --classic

check no-text 1 "{\"bpm\": 120, \"notes\": [], \"bars\": [], \"error\": \"$fixtures/no_text.datファイル内に譜面データがありません\\n\"}" \
    --chart-info "$fixtures/no_text.dat" --classic

check missing 1 "{\"bpm\": 0, \"notes\": [], \"bars\": [], \"error\": \"$fixtures/none.datが存在しないか開けません。\\n\"}" \
    --chart-info "$fixtures/none.dat" --classic

# A length of 0 takes the default length instead of dividing by zero.
printf 'bpm=120\r\nnote=l4r0g0;\r\n' > "$work/zero.dat"
check zero-length 0 '{"bpm": 120, "notes": [{"pos": 0, "kind": 0}, {"pos": 57, "kind": 1}], "bars": [0], "error": null}' \
    --chart-info "$work/zero.dat" --classic

# A 10 MB line (skipped characters between two notes) and a file of binary bytes end in time,
# without a crash.
{ printf 'bpm=120\r\nnote=r4'; head -c 10000000 /dev/zero | tr '\0' '^'; printf 'g4;\r\n'; } > "$work/long.dat"
check long-line 0 '{"bpm": 120, "notes": [{"pos": 0, "kind": 0}, {"pos": 57, "kind": 1}], "bars": [0], "error": null}' \
    --chart-info "$work/long.dat" --classic
head -c 65536 /dev/urandom > "$work/binary.dat"
timeout 60 "$program" --chart-info "$work/binary.dat" --classic > /dev/null
status=$?
if [ "$status" -ne 0 ] && [ "$status" -ne 1 ]; then
    echo "FAIL binary bytes (exit $status)"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
