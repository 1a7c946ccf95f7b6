#!/usr/bin/env bash
# CPU time per frame of the five-button play screen on the densest demo chart, played by the
# automatic player (every note hit, explosions, judgement texts, combo), measured by the game's
# own frame loop and printed at the end of the play:
#   1. headless: software renderer, virtual clock, virtual sound device;
#   2. in a window with the real clock (under Xvfb when xvfb-run is installed, else with SDL's
#      dummy video driver) and a real sound path. This run also reports the largest drift between
#      the music position and the chart clock (measured every frame, SYNCHRONISM 0), how often the
#      resync fired, the sound output buffer and the underruns of the device.
#      The sound path: PLAY_BENCH_AUDIO=pulseaudio (the default when the pulseaudio program is
#      installed) starts a private sound server with a null sink for this run, which consumes
#      sound in real time like a sound card (its threads real-time where allowed, as a card's
#      playback does not wait for the processors); PLAY_BENCH_AUDIO=dummy uses SDL's dummy driver, which
#      paces itself by whole milliseconds and runs about 2 % fast, so its drift figure means
#      little. The sound server is needed by this benchmark only (apt-get install pulseaudio); no
#      test needs it.
# With PLAY_BENCH_LOAD=N (for example 2) N busy processes compete for the processors during the
# real-clock run (stress-ng --cpu N when it is installed, else N loops of yes). Beside that run a
# probe thread at real-time priority just below the mixer's reports how late it woke
# (realtime_wake_probe): a delay longer than the sound server keeps queued (20 ms) is an underrun the
# machine causes, which no mixer can avoid, and the music then skips the time lost.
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

# The real-clock run.
audio=${PLAY_BENCH_AUDIO:-}
if [ -z "$audio" ]; then
    if command -v pulseaudio > /dev/null; then audio=pulseaudio; else audio=dummy; fi
fi
server_pid=""
if [ "$audio" = pulseaudio ] && [ -z "${PULSE_SERVER:-}" ]; then
    # A private server in the bench folder with only a null sink; stopped when the run ends.
    # Fragments of 5 ms, so that the server asks for the game's small buffers one at a time.
    mkdir -p "$root/pulse/.config/pulse"
    printf 'default-fragments = 4\ndefault-fragment-size-msec = 5\ndefault-sample-rate = 44100\n' \
        > "$root/pulse/.config/pulse/daemon.conf"
    HOME="$root/pulse" XDG_RUNTIME_DIR="$root/pulse" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --use-pid-file=no --system=false \
        --load="module-null-sink sink_name=bench" \
        --load="module-native-protocol-unix socket=$root/pulse/native auth-anonymous=1" \
        > "$root/pulse.log" 2>&1 &
    server_pid=$!
    trap 'kill $server_pid 2>/dev/null; rm -rf "$root"' EXIT
    export PULSE_SERVER="unix:$root/pulse/native"
    for _ in $(seq 50); do [ -S "$root/pulse/native" ] && break; sleep 0.1; done
    [ -S "$root/pulse/native" ] || { echo "the sound server did not start:"; cat "$root/pulse.log"; exit 1; }
    # A sound card plays from its buffer whatever the processors do; the server stands in for one,
    # so all its threads run real-time where the system allows it.
    chrt -a -r -p 20 "$server_pid" > /dev/null 2>&1 || echo "(the sound server runs without real-time priority)"
fi
echo "play 1 key down Enter" > "$root/script-window.txt"
if command -v xvfb-run > /dev/null; then
    runner=(xvfb-run -a -s "-screen 0 1024x768x24")
    where="window under Xvfb"
else
    runner=(env SDL_VIDEODRIVER=dummy)
    where="window on SDL's dummy video driver"
fi
load_pids=()
load=${PLAY_BENCH_LOAD:-0}
if [ "$load" -gt 0 ]; then
    if command -v stress-ng > /dev/null; then
        stress-ng --cpu "$load" --quiet & load_pids+=($!)
    else
        for _ in $(seq "$load"); do yes > /dev/null & load_pids+=($!); done
    fi
fi
probe_pid=""
if [ -x "$build/bench/realtime_wake_probe" ]; then
    "$build/bench/realtime_wake_probe" > "$root/probe.txt" 2>&1 &
    probe_pid=$!
fi
SDL_AUDIODRIVER=$audio "${runner[@]}" \
    "$binary" --root "$root" --input "$root/script-window.txt" --max-frames 20000 \
    --play "$song" --chart "$chart" > "$root/window.txt" 2>&1 || true
if [ -n "$probe_pid" ]; then kill "$probe_pid"; wait "$probe_pid" 2>/dev/null || true; fi
for pid in "${load_pids[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
load_note=""
[ "$load" -gt 0 ] && load_note=", $load busy processes"
report "$root/window.txt" "$where (real clock, $audio sound$load_note)"
[ -n "$probe_pid" ] && sed "s/^/during that run: /" "$root/probe.txt"
grep -q "^play: ended" "$root/window.txt" || tail -5 "$root/window.txt"
