#!/usr/bin/env bash
# Measures what the engine costs while the demo waits for a click: the demo
# at 1280x720 in a window of a virtual X server (Xvfb), left alone for a few
# seconds, its CPU time read from /proc. Also prints the time from the
# program's start to its first frame (the first present, seen as the main
# thread's first pacing sleep under strace).
# Usage: scripts/measure-idle.sh [SECONDS]   (needs the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
engine=$PWD/build/release/tsuzuri
[ -x "$engine" ] || { echo "build the release preset first" >&2; exit 1; }
work=$(mktemp -d)
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# The demo, at 1280x720.
mkdir -p "$work/demo/scripts" "$work/game"
cp demo/scripts/*.s "$work/demo/scripts/"
sed 's/^size_preset = .*/size_preset = 3/' demo/config.txt >"$work/demo/config.txt"
cp demo/build.sh "$work/demo/"
(cd "$work" && demo/build.sh "$OLDPWD/build/release" game >/dev/null)

Xvfb :95 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1

export DISPLAY=:95 XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
unset TSUZURI_HEADLESS
ticks=$(getconf CLK_TCK)

# Start to the first frame: the main thread's first sleep comes right after
# its first present.
# Only these two calls stop under strace, so the rest runs at full speed.
(cd "$work/game" && timeout -s TERM 4 strace -f --seccomp-bpf -ttt -e trace=execve,clock_nanosleep \
    -o "$work/trace" "$engine") || true
awk '/execve\(/ && !s { s = $2; pid = $1 } $1 == pid && /clock_nanosleep.*tv_nsec=1[1-9]000000/ && s && !f { f = $2 }
     END { if (f) printf "start to first frame: %.0f ms\n", (f - s) * 1000 }' "$work/trace"

(cd "$work/game" && exec "$engine") &
pid=$!
sleep 3  # start-up work is not idle time
read -r -a a </proc/$pid/stat
t0=$(date +%s%N)
sleep "$seconds"
read -r -a b </proc/$pid/stat
t1=$(date +%s%N)
kill -TERM $pid
wait $pid || true
used=$(( (b[13] + b[14]) - (a[13] + a[14]) ))
awk -v used="$used" -v hz="$ticks" -v ns=$((t1 - t0)) \
    'BEGIN { printf "idle: %.2f %% of a core over %.1f s\n", 100 * used / hz / (ns / 1e9), ns / 1e9 }'
