#!/usr/bin/env bash
# Side by side with the peer engines players use today, on one virtual X
# display of this script's own, on the same scene for each: the demo's study
# picture at its own size and one line of Japanese text waiting for a
# click. Each engine opens the audio device it would open for a player (a
# PulseAudio server of the run's own with a null sink when pulseaudio is
# installed, as on a machine without a sound card; else none for either).
# Measured: a first start (this engine's font cache removed; the peer keeps
# none) to the first frame whose picture is the scene's (the middle band of
# the window, free of text, as it stands once settled) and the process's
# CPU to it; then a later start: CPU while waiting and after a right click,
# exec to the first pixels (the window shown) and to that first picture
# (with the CPU to it), resident memory
# now and at its peak (VmHWM) and shared libraries mapped at the wait; and skip
# on the real clock: SKIP_LINES text lines, each waiting for a click, run
# through with Ctrl held in the window, in messages per second as a player
# sees them (this engine releases one click wait a frame, so 60 a second at
# 60 Hz is by design). The engines take turns (ROUNDS
# rounds), so a loaded machine weighs on each alike; the load average is
# printed with the table. A peer that is not installed is left out
# (`apt-get install onscripter`; never needed by the tests).
# TSUZURI_BASELINE names another build of this engine's program to run
# beside it, in turn with the others (a change's before and after).
# Usage: scripts/compare-peers.sh [ROUNDS] [SECONDS]   (needs the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
seconds=${2:-10}
skip_lines=${SKIP_LINES:-600}
source scripts/measure-lib.sh
setup_measure tsuzuri-demo # the skip game's base, at 1280x720

# The scene, for this engine: the demo's study at the demo's own size and
# its first line, nothing else (no music, no logo); the picture shown at
# once (time 0), as the peer's `bg` with effect 1 shows it, so neither
# start counts a fade.
scene_line='春の午後。書斎には墨の香りがただよっている。'
scene_picture=build/release/demo-assets/tn_gra/BG_STUDY.png
build_demo "$work" tsuzuri
mkdir -p "$work/tsuzuri.sources"
printf '%s\r\n' '@BG BG_STUDY,0' "$scene_line" ':STAY' '@VSYNC' '@GO STAY' >"$work/tsuzuri.sources/_start.s"
printf '@JMP _START\r\n' >"$work/tsuzuri.sources/stitle.s"
build/release/tools/tsuzuri-build compile "$work/tsuzuri.sources" -o "$work/tsuzuri/tn_scr.trn" --utf8 \
    --config "$work/tsuzuri/_CONFIG.TRN" >/dev/null
read -r scene_w scene_h < <(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read(24)[16:24]))' "$scene_picture")

# The peer's game: the same picture at the same size and the same line.
onscripter=$(command -v onscripter || ls /usr/games/onscripter 2>/dev/null || true)
font=$(fc-match -f '%{file}' 'IPAGothic' 2>/dev/null || true)
if [ -n "$onscripter" ]; then
    mkdir -p "$work/onscripter"
    png_to_bmp "$scene_picture" "$work/onscripter/bg.bmp"
    printf '%s\r\n' ";\$V2000G200S$scene_w,${scene_h}L10000" '*define' 'game' '*start' 'bg "bg.bmp",1' \
        "$scene_line@" 'end' | iconv -f UTF-8 -t CP932 >"$work/onscripter/0.txt"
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
unset TSUZURI_HEADLESS WAYLAND_DISPLAY SDL_RENDER_DRIVER SDL_AUDIODRIVER
start_pulse "$work"
# Without a sound server, neither engine gets a device.
[ "$AUDIO" = none ] && export SDL_AUDIODRIVER=dummy

declare -A menu cpu wakes start picture rss peak libs skip audio reference band0 band1 first firstcpu latercpu
engines=(tsuzuri)
[ -n "${TSUZURI_BASELINE:-}" ] && engines+=(baseline)
[ -n "$onscripter" ] && engines+=(onscripter)

# The command that plays ENGINE's scene: its folder, then the program.
scene_command() {
    case $1 in
    tsuzuri) echo "$work/tsuzuri" "$engine" ;;
    baseline) echo "$work/tsuzuri" "$TSUZURI_BASELINE" ;;
    onscripter) echo "$work/onscripter" "$onscripter" --root "$work/onscripter" ;;
    esac
}

# A first start: this engine's font caches gone (the peer keeps none).
drop_font_cache() { rm -f "$work/tsuzuri/_FONTSET.TRN" "$work"/cache/tsuzuri/_FONTSET-*.TRN; }

# One run of ENGINE: a first start to its first picture, then a later start:
# first pixels and first picture, its text wait, CPU, memory.
run_engine() {
    local -a command
    read -r -a command < <(scene_command "$1")
    BAND_Y0=${band0[$1]} BAND_Y1=${band1[$1]}
    [ "$1" = onscripter ] || drop_font_cache
    first_picture "$work" "${command[0]}" "${reference[$1]}" "${command[@]:1}"
    first[$1]+="$PICTURE_MS "
    firstcpu[$1]+="$PICTURE_CPU_MS "
    # A first start writes the cache beside the game: the later start waits for it.
    for ((i = 0; i < 100; i++)); do [ "$1" = onscripter ] || [ -s "$work/tsuzuri/_FONTSET.TRN" ] && break; sleep 0.1; done
    end_run
    first_picture "$work" "${command[0]}" "${reference[$1]}" "${command[@]:1}"
    latercpu[$1]+="$PICTURE_CPU_MS "
    sleep 4
    start[$1]+="$FIRST_MS "
    picture[$1]+="$PICTURE_MS "
    local switches=$(context_switches "$RUN_PID")
    cpu[$1]+="$(cpu_percent "$RUN_PID" "$seconds") "
    wakes[$1]+="$(awk -v a="$switches" -v b="$(context_switches "$RUN_PID")" -v s="$seconds" 'BEGIN { printf "%.0f", (b - a) / s }') "
    rss[$1]+="$(rss_mb "$RUN_PID") "
    peak[$1]+="$(rss_mb "$RUN_PID" VmHWM) "
    audio[$1]=$(audio_output "$RUN_PID")
    libs[$1]+="$(shared_libraries "$RUN_PID") "
    # A right click: this engine opens its system menu, the peer (with no
    # menu of the game's) hides its text window; either then stands still.
    click_window "$RUN_PID" 3
    sleep 2
    menu[$1]+="$(cpu_percent "$RUN_PID" "$seconds") "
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

# A first start writes this engine's font cache; the table shows later
# starts. Each engine's settled scene gives the band its first picture is
# known by.
first_pixels "$work" "$work/tsuzuri" "$engine"
for ((i = 0; i < 300; i++)); do [ -s "$work/tsuzuri/_FONTSET.TRN" ] && break; sleep 0.1; done
sleep 0.5
end_run
for e in "${engines[@]}"; do
    read -r -a command < <(scene_command "$e")
    reference_band "$work" "${command[0]}" "${command[@]:1}"
    reference[$e]=$REFERENCE band0[$e]=$BAND_Y0 band1[$e]=$BAND_Y1
done
build_skip_game_720 "$work/tsuzuri-demo" "$work/tsuzuri-skip" "$skip_lines"

echo "load average before: $(load_average)"
for ((r = 0; r < rounds; r++)); do
    for e in "${engines[@]}"; do run_engine "$e"; done
    for e in "${engines[@]}"; do [ "$e" = baseline ] || run_skip "$e"; done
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
        printf ' %s (%s) |' "$(tr ' ' '\n' <<<"${table[$e]:-}" | grep -v '^$' | median)" "$(v=${table[$e]:-}; echo "${v% }")"
    done
}
row "waiting for a click on a text line, % of one core" cpu
row "waiting for a click: the process's wake-ups (context switches) a second" wakes
row "after a right click (this engine: the system menu open), % of one core" menu
row "exec to the first visible frame (the window shown), ms" start
row "first start (no font cache): exec to the first frame showing the scene's picture, ms" first
row "first start: CPU of the process to that frame, ms (read when the frame was found, in 10 ms ticks)" firstcpu
row "exec to the first frame showing the scene's picture, ms" picture
row "CPU of the process to that frame, ms (read when the frame was found, in 10 ms ticks)" latercpu
row "resident memory at that wait (VmRSS), MB (a later start)" rss
row "peak resident memory to that wait (VmHWM), MB" peak
row "shared libraries mapped at that wait" libs
row "skip (Ctrl held) in a real window, messages per second ($skip_lines lines)" skip
printf '\n\naudio device: %s;' "$AUDIO"
for e in "${engines[@]}"; do printf ' %s opened %s;' "$e" "${audio[$e]:-?}"; done
printf '\n'
command -v renpy >/dev/null || echo "renpy: not installed, left out"
