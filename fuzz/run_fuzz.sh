#!/bin/sh
# Builds every libFuzzer target with clang (address and undefined-behaviour sanitizers) and runs
# each one for SECONDS on its seed corpus under fuzz/corpus/TARGET/ (kept in the repository; put
# every input that once crashed a target there too). New inputs found go to WORK_DIR/corpus/TARGET.
# Usage: fuzz/run_fuzz.sh SECONDS [WORK_DIR [TARGET...]]
#   SECONDS   time per target (the tests use a few seconds; a long run uses 600)
#   WORK_DIR  objects, binaries, logs and found inputs (default /tmp/plektora-fuzz)
#   TARGET    run only these targets (default: every target of the table)
# Environment: CLANGXX (default clang++), FUZZ_PARALLEL=1 runs the targets at once instead of one
# after the other. Each target's figures end in WORK_DIR/TARGET.log and one summary line per
# target in WORK_DIR/summary.txt: target, seconds, executions, crash (0 or 1).
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: run_fuzz.sh SECONDS [WORK_DIR [TARGET...]]}
work=${2:-/tmp/plektora-fuzz}
[ $# -ge 2 ] && shift 2 || shift $#

# The table: one line per target, the target's source fuzz/NAME.cpp, the game sources it needs and
# the system libraries it links (pkg:NAME, a pkg-config package).
# Another target is one more line here and a seed folder fuzz/corpus/NAME/.
table='
chart_parse_fuzz       play/chart_parse.cpp play/chart_load.cpp play/lane_shuffle.cpp library/chart_statistics.cpp library/song_scan.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp library/community_folder.cpp library/community_scan.cpp import/note_mapping.cpp import/import_rules.cpp
library_readers_fuzz   library/song_scan.cpp play/chart_load.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp library/chart_statistics.cpp play/chart_parse.cpp library/community_folder.cpp library/community_scan.cpp import/note_mapping.cpp import/import_rules.cpp
settings_readers_fuzz  menus/settings.cpp
adjust_timer_fuzz      play/chart_load.cpp play/chart_parse.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp
line_reader_fuzz
kd_gvp_fuzz            tools/delay_rules.cpp play/chart_parse.cpp play/chart_load.cpp play/field_view.cpp play/hit_timing.cpp play/play_clock.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp
update_readers_fuzz    update/update_rules.cpp
import_readers_fuzz    import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/note_mapping.cpp import/tempo_map.cpp import/dat_writer.cpp play/chart_parse.cpp play/chart_load.cpp import/community_play.cpp
community_play_fuzz    import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp
classic_chart_fuzz     classic/classic_chart.cpp classic/classic_judge.cpp classic/classic_result.cpp play/chart_parse.cpp play/chart_load.cpp play/play_clock.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp
update_archive_fuzz    update/update_files.cpp update/update_rules.cpp pkg:minizip
song_folder_fuzz       library/song_scan.cpp library/song_scan_parallel.cpp kit/plain_file_batch.cpp library/records.cpp library/skill_table.cpp library/chart_statistics.cpp play/chart_load.cpp play/chart_parse.cpp play/lane_shuffle.cpp import/community_play.cpp import/community_text.cpp import/chart_text_reader.cpp import/midi_reader.cpp import/song_ini.cpp import/tempo_map.cpp library/community_folder.cpp library/community_scan.cpp import/note_mapping.cpp import/import_rules.cpp pkg:liburing
media_decode_fuzz      kit/media_decode.cpp kit/media_picture.cpp pkg:sdl2 pkg:SDL2_image pkg:libavformat pkg:libavcodec pkg:libavutil pkg:libswresample pkg:libswscale
stem_mix_fuzz          kit/sound_stems.cpp kit/media_decode.cpp kit/media_picture.cpp pkg:sdl2 pkg:SDL2_image pkg:libavformat pkg:libavcodec pkg:libavutil pkg:libswresample pkg:libswscale
'
# Sources every target links: files, text encoding and the translation of messages.
common="kit/files.cpp kit/text_encoding.cpp lang/language.cpp lang/tr.cpp"

cxx=${CLANGXX:-clang++}
command -v ccache > /dev/null 2>&1 && cxx="ccache $cxx"
sanitize="-fsanitize=address,undefined -fno-sanitize-recover=all"
cflags="-std=c++17 -O1 -g $sanitize -I$src"
mkdir -p "$work/obj" "$work/bin" "$work/corpus"

targets=$(printf '%s\n' "$table" | awk 'NF { print $1 }')
[ $# -gt 0 ] && targets=$*

sources_of() {
    printf '%s\n' "$table" | awk -v t="$1" '$1 == t { for (i = 2; i <= NF; ++i) if ($i !~ /^pkg:/) print $i }'
}

packages_of() {
    printf '%s\n' "$table" | awk -v t="$1" '$1 == t { for (i = 2; i <= NF; ++i) if ($i ~ /^pkg:/) print substr($i, 5) }'
}

object_of() {
    echo "$work/obj/$(echo "$1" | tr '/' '_' | sed 's/\.cpp$/.o/')"
}

# Every game source the table names is compiled once into one archive; each target links against
# it, so a target only pulls in what it uses.
build_archive() {
    all=$(for target in $targets; do sources_of "$target"; done | sort -u)
    packages=$(for target in $targets; do packages_of "$target"; done | sort -u)
    package_cflags=""
    [ -n "$packages" ] && package_cflags=$(pkg-config --cflags $packages)
    objects=""
    for source in $common $all; do
        object=$(object_of "$source")
        $cxx $cflags $package_cflags -fsanitize=fuzzer-no-link -c "$src/$source" -o "$object"
        objects="$objects $object"
    done
    rm -f "$work/obj/game.a"
    ar qc "$work/obj/game.a" $objects
}

build() {
    packages=$(packages_of "$1")
    package_cflags=""
    package_libs=""
    if [ -n "$packages" ]; then
        package_cflags=$(pkg-config --cflags $packages)
        package_libs=$(pkg-config --libs $packages)
    fi
    $cxx $cflags $package_cflags -fsanitize=fuzzer -o "$work/bin/$1" "$src/fuzz/$1.cpp" "$work/obj/game.a" $package_libs
}

run() {
    target=$1
    mkdir -p "$work/corpus/$target" "$work/crashes/$target"
    seeds="$src/fuzz/corpus/$target"
    [ -d "$seeds" ] || seeds=""
    status=0
    "$work/bin/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$work/crashes/$target/" \
        "$work/corpus/$target" $seeds > "$work/$target.log" 2>&1 || status=1
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$target.log" | tail -1)
    echo "$target $seconds ${runs:-0} $status" >> "$work/summary.txt"
    if [ $status -ne 0 ]; then
        echo "$target: FAILED (input in $work/crashes/$target/)"
        grep -v '^#\|^INFO\|^stat::' "$work/$target.log" | tail -40
        return 1
    fi
    echo "$target: ${runs:-0} executions in ${seconds} s, no crash"
}

for target in $targets; do
    [ -f "$src/fuzz/$target.cpp" ] || { echo "no fuzz/$target.cpp" >&2; exit 2; }
done
build_archive
for target in $targets; do build "$target"; done

: > "$work/summary.txt"
failed=0
if [ "${FUZZ_PARALLEL:-0}" = 1 ]; then
    pids=""
    for target in $targets; do
        run "$target" &
        pids="$pids $!"
    done
    for pid in $pids; do wait "$pid" || failed=1; done
else
    for target in $targets; do run "$target" || failed=1; done
fi
exit $failed
