#!/usr/bin/env bash
# Side by side with the peer engines players use today, on one virtual X
# display of this script's own, at 1280x720, a background and one line of
# Japanese text waiting for a click: CPU while waiting, exec to the first
# pixels, resident memory and shared libraries mapped at the wait; and skip
# on the real clock: SKIP_LINES text lines, each waiting for a click, run
# through with Ctrl held in the window, in messages per second as a player
# sees them (this engine releases one click wait a frame, so 60 a second at
# 60 Hz is by design). The engines take turns (ROUNDS
# rounds), so a loaded machine weighs on each alike; the load average is
# printed with the table. A peer that is not installed is left out
# (`apt-get install onscripter`; never needed by the tests).
# Usage: scripts/compare-peers.sh [ROUNDS] [SECONDS]   (needs the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
seconds=${2:-10}
skip_lines=${SKIP_LINES:-600}
source scripts/measure-lib.sh
setup_measure tsuzuri # this engine: the demo, at its first text line

# The peer's game: the same size, a background picture and one line.
onscripter=$(command -v onscripter || ls /usr/games/onscripter 2>/dev/null || true)
font=$(fc-match -f '%{file}' 'IPAGothic' 2>/dev/null || true)
if [ -n "$onscripter" ]; then
    mkdir -p "$work/onscripter"
    python3 - "$work/onscripter/bg.bmp" <<'EOF'
import struct, sys
w, h = 1280, 720
row = bytes(b for x in range(w) for b in (90 + x * 100 // w, 70, 40))
pad = (4 - len(row) % 4) % 4
data = b"".join(row + b"\0" * pad for _ in range(h))
header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(data), 0, 0, 54, 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
open(sys.argv[1], "wb").write(header + data)
EOF
    printf '%s\r\n' ';$V2000G200S1280,720L10000' '*define' 'game' '*start' 'bg "bg.bmp",1' \
        '春の午後。書斎には墨の香りがただよっている。@' 'end' | iconv -f UTF-8 -t CP932 >"$work/onscripter/0.txt"
    [ -n "$font" ] && ln -s "$font" "$work/onscripter/default.ttf"
    # The skip game: each line a page of its own that waits for a click,
    # then the end.
    mkdir -p "$work/onscripter-skip"
    { printf '%s\r\n' ';$V2000G200S1280,720L10000' '*define' 'game' '*start'
      skip_lines_source "$skip_lines" | sed 's/$/\\\r/'
      printf 'end\r\n'; } | iconv -f UTF-8 -t CP932 >"$work/onscripter-skip/0.txt"
    [ -n "$font" ] && ln -s "$font" "$work/onscripter-skip/default.ttf"
fi

start_x "$work"
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset TSUZURI_HEADLESS WAYLAND_DISPLAY SDL_RENDER_DRIVER
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

declare -A cpu start rss libs skip
engines=(tsuzuri)
[ -n "$onscripter" ] && engines+=(onscripter)

# One run of ENGINE: start, first pixels, to its text wait, CPU, memory.
run_engine() {
    case $1 in
    tsuzuri)
        first_pixels "$work" "$work/tsuzuri" "$engine"
        sleep 3
        click_window "$RUN_PID"
        sleep 2
        click_window "$RUN_PID"
        sleep 4
        ;;
    onscripter)
        first_pixels "$work" "$work/onscripter" "$onscripter" --root "$work/onscripter"
        sleep 4
        ;;
    esac
    start[$1]+="$FIRST_MS "
    cpu[$1]+="$(cpu_percent "$RUN_PID" "$seconds") "
    rss[$1]+="$(rss_mb "$RUN_PID") "
    libs[$1]+="$(shared_libraries "$RUN_PID") "
    if [ "$1" = onscripter ]; then
        local id
        id=$(xdotool search --onlyvisible --pid "$RUN_PID" 2>/dev/null | head -1)
        [ -n "$id" ] && xdotool getwindowgeometry "$id" | sed -n 's/.*Geometry: /onscripter window: /p'
    fi
    end_run
}

# One skip run of ENGINE: its skip game started, its first line waiting,
# then Ctrl held to the end.
run_skip() {
    case $1 in
    tsuzuri) first_pixels "$work" "$work/tsuzuri-skip" "$engine" ;;
    onscripter) first_pixels "$work" "$work/onscripter-skip" "$onscripter" --root "$work/onscripter-skip" ;;
    esac
    sleep 3
    skip_ms "$RUN_PID"
    if [ "$SKIP_MS" = - ]; then
        skip[$1]+="- "
    else
        skip[$1]+="$(awk -v n="$skip_lines" -v ms="$SKIP_MS" 'BEGIN { printf "%.0f", n * 1000 / ms }') "
    fi
    end_run
}

# A first start writes this engine's font cache; the table shows later starts.
first_pixels "$work" "$work/tsuzuri" "$engine"
for ((i = 0; i < 300; i++)); do [ -s "$work/tsuzuri/_FONTSET.TRN" ] && break; sleep 0.1; done
sleep 0.5
end_run
build_skip_game_720 "$work/tsuzuri" "$work/tsuzuri-skip" "$skip_lines"

echo "load average before: $(load_average)"
for ((r = 0; r < rounds; r++)); do
    for e in "${engines[@]}"; do run_engine "$e"; done
    for e in "${engines[@]}"; do run_skip "$e"; done
done
echo "load average after: $(load_average)"

printf '\n| figure (median of %d, each in brackets) |' "$rounds"
for e in "${engines[@]}"; do printf ' %s |' "$e"; done
printf '\n|---|'
for e in "${engines[@]}"; do printf -- '---|'; done
row() {
    printf '\n| %s |' "$1"
    local e
    local -n table=$2
    for e in "${engines[@]}"; do
        printf ' %s (%s) |' "$(tr ' ' '\n' <<<"${table[$e]}" | grep -v '^$' | median)" "${table[$e]% }"
    done
}
row "waiting for a click on a text line, % of one core" cpu
row "exec to the first visible frame, ms" start
row "resident memory at that wait, MB (a later start)" rss
row "shared libraries mapped at that wait" libs
row "skip (Ctrl held) in a real window, messages per second ($skip_lines lines)" skip
printf '\n'
command -v renpy >/dev/null || echo "renpy: not installed, left out"
