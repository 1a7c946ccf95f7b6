#!/bin/sh
# Builds the libFuzzer targets with clang (address sanitizer) and runs each one briefly.
# Usage: run_fuzz.sh SOURCE_DIR WORK_DIR SECONDS
set -eu
src=$1
work=$2
seconds=${3:-15}
mkdir -p "$work"
cxx=${CLANGXX:-clang++}
flags="-std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -I$src"
rules="$src/play/chart_parse.cpp $src/play/chart_load.cpp $src/play/lane_shuffle.cpp $src/play/play_clock.cpp $src/classic/classic_chart.cpp $src/classic/classic_judge.cpp $src/classic/classic_result.cpp $src/library/song_scan.cpp $src/library/chart_statistics.cpp $src/kit/files.cpp $src/kit/text_encoding.cpp"

command -v ccache > /dev/null 2>&1 && cxx="ccache $cxx"
# The game sources are compiled once and shared by every target.
objects=""
for source in $rules; do
    object="$work/$(basename "$source" .cpp).o"
    $cxx $(echo "$flags" | sed 's/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,/') -c "$source" -o "$object"
    objects="$objects $object"
done
for target in chart_parse_fuzz library_readers_fuzz classic_chart_fuzz; do
    $cxx $flags -o "$work/$target" "$src/fuzz/$target.cpp" $objects
done
# The update readers need only their own rules.
$cxx $flags -o "$work/update_readers_fuzz" "$src/fuzz/update_readers_fuzz.cpp" "$src/update/update_rules.cpp"

# Seeds: small charts and files of the kinds the game reads.
mkdir -p "$work/chart_seeds" "$work/reader_seeds" "$work/classic_seeds" "$work/update_seeds"
printf '\012\001bpm=120\r\nnote=r4 g4 [rgb!]2 ^4 q150 z3/4 l8 rgbyp k w o4 s x\r\n' > "$work/chart_seeds/basic"
printf '\012\002bpm=999999999999\r\nnote=z1/99999 l0 r0 ^ [r[g]\r\n' > "$work/chart_seeds/edges"
printf '\012\001bpm=120\r\nnote=r4u4i4k4 g8m8j8b8 ^8 q150 z3/4 l8 o4 r0 [rg] w;\r\n' > "$work/classic_seeds/basic"
printf '\030\013bpm=90\r\nnote=z1/99999 r99999999999 k i q0\r\n' > "$work/classic_seeds/edges"
printf '\000NovG5=5.50\r\nmusic = x\r\nmusich = y\r\nlv = 12.345\r\nradar0 = 46\r\nAchievementRate= 5.23\r\nFc=1\r\n' > "$work/reader_seeds/basic"
# Update readers: the first byte picks the reader ('c' version answer, 'a' entry name, 'b' update.conf).
printf 'c1.3.2\r\n' > "$work/update_seeds/version"
printf 'aPlektoraVX_1_3_2/img/../a\\b' > "$work/update_seeds/entry"
printf 'bHost=https://u.example:8080\r\nPublicKey=00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff00ff\r\n' > "$work/update_seeds/conf"

for target in chart_parse_fuzz library_readers_fuzz classic_chart_fuzz update_readers_fuzz; do
    case $target in
        chart_parse_fuzz) seeds="$work/chart_seeds" ;;
        classic_chart_fuzz) seeds="$work/classic_seeds" ;;
        update_readers_fuzz) seeds="$work/update_seeds" ;;
        *) seeds="$work/reader_seeds" ;;
    esac
    mkdir -p "$work/corpus_$target"
    "$work/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -max_len=65536 \
        -print_final_stats=0 "$work/corpus_$target" "$seeds" 2>"$work/$target.log" || {
        tail -40 "$work/$target.log"
        exit 1
    }
    tail -1 "$work/$target.log"
done
