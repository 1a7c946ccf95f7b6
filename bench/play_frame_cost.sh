#!/usr/bin/env bash
# CPU time per frame of the five-button play screen on the densest demo chart, played by the
# automatic player (every note hit, explosions, judgement texts, combo), measured by the game's
# own frame loop and printed at the end of the play:
#   1. headless: software renderer, virtual clock, virtual sound device;
#   2. in a window under Xvfb with the real clock and SDL's dummy sound driver (needs the xvfb
#      package: apt-get install xvfb); this run also reports the largest drift between the music
#      and the chart clock with SYNCHRONISM 0 over the whole song. SDL's dummy sound driver paces
#      itself by whole milliseconds and runs about 2 % fast, which the synchronisation then keeps
#      correcting; for a drift figure that means something, run a sound server with a null sink
#      (pulseaudio --load="module-null-sink") and set PLAY_BENCH_AUDIO=pulseaudio.
# With PLAY_BENCH_TINY_BARS=1 the chart runs under a metre of bars far below a pixel
# (z1/2000000000) with a filler of rests that takes the file to about the chart size limit.
# Usage: bench/play_frame_cost.sh [BUILD_DIR]   (BUILD_DIR holds app/PlektoraVX and content/)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
binary="$build/app/PlektoraVX"
content="$build/content"
song="Fretmania VX/Kogane no Kaze"
chart="MstB5"
[ -x "$binary" ] || { echo "no $binary" >&2; exit 1; }
[ -d "$content/data" ] || { echo "no $content (scripts/make-content.sh $build)" >&2; exit 1; }

root=$(mktemp -d /tmp/plektora-bench-XXXXXX)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/conf" "$root/temp" "$root/data"
for item in img sound KD KD.gvp; do ln -s "$content/$item" "$root/$item"; done
cp -r "$content/data/." "$root/data/"
# Settings file with AUTO 3 (NECK+PICK) and the defaults otherwise.
cat > "$root/conf/seq.conf" <<'CONF'
SPEED=2
HIDSUD=0
DARK=0
REVERSE=0
POSITION=0
COMBO=0
SHUTTER=0
RISKY=0
RANDOM=0
LEFT=0
AUTO=3
JUDGE=0
INSHUTTER=0
OUTSHUTTER=0
MSPEED=100
PLAYMODE=0
MOVIE=0
STAGEFAILED=0
FULLSCREEN=1
TIMING=10
AVDELAY=0
SYNCHRONISM=0
SYNCHRO_INTERVAL=30
WAILING_EFFECT=0
CONF
sed -i 's/$/\r/' "$root/conf/seq.conf"
if [ "${PLAY_BENCH_TINY_BARS:-0}" = 1 ]; then
    dat="$root/data/$song/$chart.dat"
    sed -i 's|^note=|note=z1/2000000000 |' "$dat"
    printf '\r\n' >> "$dat"
    head -c $((1000000 - $(stat -c %s "$dat"))) /dev/zero | tr '\0' 'o' >> "$dat"
    chart_note=" (z1/2000000000, $(stat -c %s "$dat") bytes)"
fi
# Leave the result screen at once: Enter held from the end of the chart.
echo "play 1 key down Enter" > "$root/script.txt"

report() {
    grep -E "^play: ended" "$1" | sed "s/^/$2: /"
}

echo "chart: $song $chart${chart_note:-}"
"$binary" --root "$root" --headless --input "$root/script.txt" --max-frames 20000 \
    --play "$song" --chart "$chart" > "$root/headless.txt" 2>&1 || true
report "$root/headless.txt" "headless (software renderer, virtual clock)"

if command -v xvfb-run > /dev/null; then
    # The real clock: the song takes its own length here.
    echo "play 1 key down Enter" > "$root/script-window.txt"
    SDL_AUDIODRIVER=${PLAY_BENCH_AUDIO:-dummy} xvfb-run -a -s "-screen 0 1024x768x24" \
        "$binary" --root "$root" --input "$root/script-window.txt" --max-frames 20000 \
        --play "$song" --chart "$chart" > "$root/window.txt" 2>&1 || true
    report "$root/window.txt" "window under Xvfb (real clock, ${PLAY_BENCH_AUDIO:-dummy} sound)"
else
    echo "window under Xvfb: skipped (apt-get install xvfb)"
fi
