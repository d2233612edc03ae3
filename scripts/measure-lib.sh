# Shared by scripts/measure-idle.sh and scripts/compare-peers.sh (sourced):
# a virtual X server of their own, the time from exec of a program to the
# first pixels of its window, and a program's CPU use and memory from /proc.
# Needs Xvfb, xwd (x11-apps) and xdotool; scripts/setup.sh installs them.

# setup_measure NAME: sets engine (the release build's program, or
# TSUZURI_ENGINE to measure another build of it) and work (a temporary
# folder, removed at exit with the run and the X server ended), and builds
# the demo game at 1280x720 in work/NAME.
setup_measure() {
    engine=${TSUZURI_ENGINE:-$PWD/build/release/tsuzuri}
    [ -x "$engine" ] || { echo "build the release preset first" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'end_run; stop_x; rm -rf "$work"' EXIT
    build_demo_720 "$work" "$1"
}

# build_demo_720 WORK NAME: the demo game at 1280x720 in WORK/NAME, built
# with the release build's tools (run from the repository's top).
build_demo_720() {
    local work=$1 name=$2
    cp -r demo "$work/demo"
    sed 's/^size_preset = .*/size_preset = 3/' demo/config.txt >"$work/demo/config.txt"
    # The assets' working files stay in the build folder for the next run.
    (cd "$work" && demo/build.sh "$OLDPWD/build/release" "$name" >/dev/null)
}

# start_x WORK: starts Xvfb on a free display (it names the display itself
# through -displayfd) with a white root, so any first frame shows; exports
# DISPLAY and sets XVFB_PID. Fails when the server did not come up.
start_x() {
    local work=$1
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp -wr 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    XVFB_PID=$!
    local i
    for ((i = 0; i < 200; i++)); do
        grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null && break
        kill -0 "$XVFB_PID" 2>/dev/null || break
        sleep 0.05
    done
    if ! grep -q '^[0-9][0-9]*$' "$work/display" 2>/dev/null; then
        echo "the virtual X server did not start (see below)" >&2
        cat "$work/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=":$(cat "$work/display")"
    if ! xdotool getdisplaygeometry >/dev/null 2>&1; then
        echo "the virtual X server on $DISPLAY does not answer" >&2
        return 1
    fi
}

stop_x() { [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null; XVFB_PID=; }

# A read that fails (a window going away mid-read) gives a hash of its own.
screen_hash() { { xwd -root -silent 2>/dev/null || echo failed; } | md5sum; }

# first_pixels WORK FOLDER COMMAND...: runs COMMAND in FOLDER in the
# background (its pid in RUN_PID) and sets FIRST_MS to the milliseconds from
# its exec to the first change of the screen's pixels, read back from the X
# server ("-" when nothing showed within 30 s).
first_pixels() {
    local work=$1 folder=$2
    shift 2
    local blank t1=""
    blank=$(screen_hash)
    rm -f "$work/t0"
    (cd "$folder" && echo "$EPOCHREALTIME" >"$work/t0" && exec "$@") >>"$work/run.log" 2>&1 &
    RUN_PID=$!
    local deadline=$((SECONDS + 30))
    while ((SECONDS < deadline)); do
        if [ "$(screen_hash)" != "$blank" ]; then
            t1=$EPOCHREALTIME
            break
        fi
        kill -0 "$RUN_PID" 2>/dev/null || break
    done
    FIRST_MS=-
    if [ -n "$t1" ] && [ -s "$work/t0" ]; then
        FIRST_MS=$(awk -v a="$(cat "$work/t0")" -v b="$t1" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
    fi
}

# end_run: ends the program first_pixels started.
end_run() {
    [ -n "${RUN_PID:-}" ] || return 0
    kill -TERM "$RUN_PID" 2>/dev/null || true
    local i
    for ((i = 0; i < 50; i++)); do kill -0 "$RUN_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$RUN_PID" 2>/dev/null || true
    wait "$RUN_PID" 2>/dev/null || true
    RUN_PID=
}

# cpu_percent PID SECONDS: the process's CPU time over SECONDS of wall time,
# in % of one core. /proc/PID/stat counts every thread of the process.
cpu_percent() {
    local pid=$1 seconds=$2 a b t0 t1
    read -r -a a <"/proc/$pid/stat" || return 1
    t0=$EPOCHREALTIME
    sleep "$seconds"
    read -r -a b <"/proc/$pid/stat" || return 1
    t1=$EPOCHREALTIME
    # Field 2 (the name in parentheses) holds no space for these programs.
    awk -v used=$(((b[13] + b[14]) - (a[13] + a[14]))) -v hz="$(getconf CLK_TCK)" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "%.1f\n", 100 * used / hz / (t1 - t0) }'
}

# rss_mb PID [FIELD]: resident memory now (VmRSS) or at its peak (VmHWM), MB.
rss_mb() {
    awk -v f="${2:-VmRSS}:" '$1 == f { printf "%.0f\n", $2 / 1024 }' "/proc/$1/status"
}

# click_window PID [BUTTON]: one click (1 left, 3 right) in the middle of
# the program's window.
click_window() {
    local id
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$id" ] || return 1
    local w h
    eval "$(xdotool getwindowgeometry --shell "$id")"
    w=$WIDTH h=$HEIGHT
    xdotool mousemove --window "$id" $((w / 2)) $((h / 2)) mousedown "${2:-1}" sleep 0.1 mouseup "${2:-1}"
}

load_average() { cut -d' ' -f1-3 /proc/loadavg; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'; }

# shared_libraries PID: the shared libraries the process has mapped, each
# file once.
shared_libraries() {
    awk '$6 ~ /\.so/ { print $6 }' "/proc/$1/maps" | sort -u | wc -l
}

# skip_lines_source LINES: the text lines a skip run shows, one a line, in
# UTF-8 (each engine's script wraps them in its own way).
skip_lines_source() {
    local i
    for ((i = 1; i <= $1; i++)); do
        echo "これは飛ばされる${i}行目の文章です。読み終えたら次へ進みます。"
    done
}

# build_skip_game_720 FROM TO LINES: a copy of the game folder FROM (built
# by build_demo_720) whose script shows LINES text lines, each waiting for a
# click, and then stands still; compiled with the release build's tools.
build_skip_game_720() {
    local from=$1 to=$2 lines=$3
    cp -r "$from" "$to"
    mkdir -p "$to.sources"
    printf '!V10=0\r\n@JMP SKIP1\r\n' >"$to.sources/_start.s"
    # A compiled script holds at most 60,000 bytes of code: 1000 lines a file.
    local n=1 i=0
    while IFS= read -r line; do
        if ((i > 0 && i % 1000 == 0)); then
            printf '@JMP SKIP%d\r\n' $((n + 1)) >>"$to.sources/skip$n.s"
            n=$((n + 1))
        fi
        printf '%s\r\n' "$line" >>"$to.sources/skip$n.s"
        i=$((i + 1))
    done < <(skip_lines_source "$lines")
    printf '!V10=1\r\n:DONE\r\n@VSYNC\r\n@GO DONE\r\n' >>"$to.sources/skip$n.s"
    build/release/tools/tsuzuri-build compile "$to.sources" -o "$to/tn_scr.trn" --utf8 --config "$to/_CONFIG.TRN" >/dev/null
}

# skip_ms PID: holds Ctrl down in the program's window and sets SKIP_MS to
# the milliseconds from the key going down to the last change of the
# screen, once the picture has stood still for 1.5 s (at the end of the
# lines, or after the program ended and its window went); "-" when there is
# no window or it took over 120 s.
skip_ms() {
    local pid=$1 id prev hash now t0 last
    SKIP_MS=-
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1)
    [ -n "$id" ] || return 0
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove --window "$id" $((WIDTH / 2)) $((HEIGHT / 2))
    prev=$(screen_hash)
    t0=$EPOCHREALTIME
    last=$t0
    xdotool keydown Control_L
    while :; do
        hash=$(screen_hash)
        now=$EPOCHREALTIME
        if [ "$hash" != "$prev" ]; then
            prev=$hash
            last=$now
        elif awk -v a="$last" -v b="$now" 'BEGIN { exit !(b - a > 1.5) }'; then
            break
        fi
        if awk -v a="$t0" -v b="$now" 'BEGIN { exit !(b - a > 120) }'; then
            xdotool keyup Control_L
            return 0
        fi
    done
    xdotool keyup Control_L
    SKIP_MS=$(awk -v a="$t0" -v b="$last" 'BEGIN { printf "%.0f", (b - a) * 1000 }')
}
