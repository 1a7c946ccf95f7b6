#!/usr/bin/env bash
# Error of the input stamps: the game plays a demo song in a window under Xvfb (the automatic
# player plays the chart; real clock, real sound path when a sound server is at hand) while a
# helper presses the A key through XTest at known CLOCK_MONOTONIC moments. The game prints the
# stamp of every key change it reads (PLEKTORA_LOG_INPUT_STAMPS=1); the error is stamp - press.
# Three runs: key changes stamped with the X server's time of the event (the game's way, where the
# server's time is the monotonic clock) and events read every millisecond while the frame waits;
# the same with key changes stamped when they are read (PLEKTORA_INPUT_SERVER_TIME=0); and read
# only once per frame (PLEKTORA_INPUT_READ=frame) with the reading's stamp. Reports median, 99th percentile and worst error,
# and the CPU time a frame of each run (the play screen's own figure), whose difference is the
# cost of the 1 kHz reading. Run by hand; the tests do not run it (CI has no display).
# Needs xvfb-run and libxtst-dev (scripts/install-deps.sh) and a C compiler.
# Usage: bench/input_stamp_error.sh [BUILD_DIR] [PRESSES]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
presses=${2:-300}
here=$(cd "$(dirname "$0")" && pwd)
binary="$build/app/PlektoraVX"
content="$build/content"
song="Plektora Classics/Circuit Breaker"
chart="MstG5"
[ -x "$binary" ] || { echo "no $binary" >&2; exit 1; }
[ -d "$content/data" ] || { echo "no $content (scripts/make-content.sh $build)" >&2; exit 1; }
command -v xvfb-run > /dev/null || { echo "needs xvfb-run" >&2; exit 1; }

root=$(mktemp -d /tmp/plektora-stamps-XXXXXX)
trap 'rm -rf "$root"' EXIT
cc -O2 -o "$root/xtest_inject" "$here/xtest_inject.c" -lX11 -lXtst
mkdir -p "$root/conf" "$root/temp" "$root/data"
for item in img sound KD KD.gvp; do ln -s "$content/$item" "$root/$item"; done
cp -r "$content/data/." "$root/data/"
# The automatic player plays the chart (AUTO 3), in a 640x480 window (STAMP_BENCH_FULLSCREEN=1:
# full screen, scaled to the virtual display).
fullscreen=$([ "${STAMP_BENCH_FULLSCREEN:-0}" = 1 ] && echo 0 || echo 1)
printf 'AUTO=3\r\nFULLSCREEN=%s\r\n' "$fullscreen" > "$root/conf/seq.conf"
echo "play 1 key down Enter" > "$root/script.txt"

server_pid=""
if command -v pulseaudio > /dev/null && [ -z "${PULSE_SERVER:-}" ]; then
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
    audio=pulseaudio
else
    audio=dummy
fi

# One run: the game and the helper on one virtual display; prints the matched errors in ms.
run() {
    local name=$1 mode=$2 server=$3 out="$root/run-$1"
    cat > "$root/inner.sh" <<INNER
#!/usr/bin/env bash
PLEKTORA_LOG_INPUT_STAMPS=1 PLEKTORA_INPUT_READ=$mode PLEKTORA_INPUT_SERVER_TIME=$server SDL_AUDIODRIVER=$audio \
    "$binary" --root "$root" --input "$root/script.txt" --max-frames 20000 \
    --play "$song" --chart "$chart" > "$out.game" 2>&1 &
game=\$!
"$root/xtest_inject" a 4000 $presses 150 40 > "$out.inject"
wait \$game
INNER
    chmod +x "$root/inner.sh"
    xvfb-run -a -s "-screen 0 1024x768x24" "$root/inner.sh"
    python3 - "$out.inject" "$out.game" "$name" <<'PY'
import sys, re, statistics
inject = [int(l.split()[2]) for l in open(sys.argv[1]) if l.startswith("inject: down")]
game = open(sys.argv[2], errors="replace").read()
# SDL scan code 4 is the A key.
stamps = [float(m) for m in re.findall(r"input-stamp: key 4 down read (\d+)", game)]
n = min(len(inject), len(stamps))
errors = sorted((stamps[i] - inject[i]) / 1e6 for i in range(n))
play = re.search(r"play: ended.*", game)
if not errors:
    print(f"{sys.argv[3]}: no stamps matched ({len(inject)} presses, {len(stamps)} stamps)")
    sys.exit(0)
def pct(p):
    return errors[min(n - 1, int(round(p * (n - 1))))]
print(f"{sys.argv[3]}: {n} presses ({len(inject)} sent, {len(stamps)} stamped); error median {statistics.median(errors):.2f} ms, "
      f"p90 {pct(0.90):.2f} ms, p95 {pct(0.95):.2f} ms, p99 {pct(0.99):.2f} ms, worst {errors[-1]:.2f} ms, best {errors[0]:.2f} ms")
if play:
    print("  " + play.group(0))
PY
}

echo "chart: $song $chart, $audio sound, $presses presses of A"
run server-time every-ms 1
run every-ms every-ms 0
run frame frame 0
