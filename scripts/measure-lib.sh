# Shared by the measuring scripts (sourced):
# a virtual X server of their own, the time from exec of a program to the
# first pixels of its window and to its first picture (read back by
# scripts/screen-watch.c, built into the run's folder), and a program's CPU
# use and memory from /proc. Needs Xvfb, xwd (x11-apps), xdotool, a C
# compiler and the X headers; scripts/setup.sh installs them.

# setup_measure NAME [own]: sets engine (the release build's program, or
# TSUZURI_ENGINE to measure another build of it) and work (a temporary
# folder, removed at exit with the run and the X server ended), and builds
# the demo game in work/NAME: at 1280x720, or with "own" at its own size.
setup_measure() {
    engine=${TSUZURI_ENGINE:-$PWD/build/release/tsuzuri}
    [ -x "$engine" ] || { echo "build the release preset first" >&2; exit 1; }
    work=$(mktemp -d)
    trap 'end_run; stop_x; stop_pulse 2>/dev/null; rm -rf "$work"' EXIT
    cc -O2 -o "$work/screen-watch" scripts/screen-watch.c -lXtst -lXext -lX11
    if [ "${2:-}" = own ]; then build_demo "$work" "$1"; else build_demo_720 "$work" "$1"; fi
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
    first_picture "$work" "$folder" none "$@"
}

# end_run: ends the program first_pixels started.
end_run() {
    [ -n "${RUN_PID:-}" ] || return 0
    kill -TERM "$RUN_PID" 2>/dev/null || true
    local i
    for ((i = 0; i < 50; i++)); do kill -0 "$RUN_PID" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$RUN_PID" 2>/dev/null || true
    # The program is the watch's child: the watch ends with it.
    [ -n "${WATCH_PID:-}" ] && { wait "$WATCH_PID" 2>/dev/null || true; }
    RUN_PID= WATCH_PID=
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

# click_game PID X Y: a left click at game point (X, Y) of a game at its own
# size (the window's menu strip stands above the game's pixels), the pointer
# resting there first as a player's does.
click_game() {
    local id
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$id" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    xdotool mousemove $((X + $2)) $((Y + HEIGHT - ${GAME_HEIGHT:-768} + $3)) sleep 0.3 mousedown 1 sleep 0.07 mouseup 1
}

# context_switches PID: every thread's context switches so far, voluntary
# and not: how often the process was woken or stopped.
context_switches() {
    cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ { n += $2 } END { print n + 0 }'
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
    printf '@JMP _START\r\n' >"$to.sources/stitle.s"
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

# build_demo WORK NAME: the demo game at its own size in WORK/NAME, built
# with the release build's tools (run from the repository's top).
build_demo() {
    local work=$1 name=$2
    rm -rf "$work/demo"
    cp -r demo "$work/demo"
    (cd "$work" && demo/build.sh "$OLDPWD/build/release" "$name" >/dev/null)
}

# picture_band PID: sets BAND_Y0 and BAND_Y1 to the rows of the middle of
# the program's window (30 % to 60 % of its height), where neither engine
# draws its text: that band shows the picture alone.
picture_band() {
    local id
    id=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -1)
    [ -n "$id" ] || return 1
    eval "$(xdotool getwindowgeometry --shell "$id")"
    BAND_Y0=$((Y + HEIGHT * 30 / 100))
    BAND_Y1=$((Y + HEIGHT * 60 / 100))
}

# first_picture WORK FOLDER REFERENCE COMMAND...: as first_pixels, and sets
# PICTURE_MS to the milliseconds from exec to the first frame whose picture
# band (BAND_Y0 to BAND_Y1) hashes to REFERENCE, the band of the same
# program's settled first picture ("-" when it did not come within 30 s;
# REFERENCE "none" watches the whole screen and stops at the first pixels),
# and PICTURE_CPU_MS to the process's CPU time when that frame was found.
# scripts/screen-watch.c starts the program and reads the screen back every
# millisecond; FIRST_MS is then the first change of the band (the window
# shown over it).
first_picture() {
    local work=$1 folder=$2 reference=$3
    shift 3
    local -a rows=(- -)
    [ "$reference" = none ] || rows=("$BAND_Y0" "$BAND_Y1")
    rm -f "$work/watch.out"
    "$work/screen-watch" start "${rows[@]}" "$reference" "$work/run.log" "$folder" "$@" \
        >"$work/watch.out" 2>>"$work/run.log" &
    WATCH_PID=$!
    local i
    for ((i = 0; i < 800; i++)); do # the watch itself gives up after 30 s
        [ -s "$work/watch.out" ] && break
        kill -0 "$WATCH_PID" 2>/dev/null || break
        sleep 0.05
    done
    RUN_PID= FIRST_MS=- PICTURE_MS=- PICTURE_CPU_MS=-
    [ -s "$work/watch.out" ] && read -r RUN_PID FIRST_MS PICTURE_MS PICTURE_CPU_MS <"$work/watch.out"
    return 0
}

# reference_band WORK FOLDER COMMAND...: one start of COMMAND left to settle
# for SETTLE seconds (4 by default); sets BAND_Y0, BAND_Y1 and REFERENCE (the
# hash of the band of its settled picture), and ends it.
reference_band() {
    local work=$1 folder=$2
    shift 2
    first_pixels "$work" "$folder" "$@"
    sleep "${SETTLE:-4}"
    picture_band "$RUN_PID" || { end_run; return 1; }
    REFERENCE=$("$work/screen-watch" band "$BAND_Y0" "$BAND_Y1")
    end_run
}

# start_pulse WORK: a PulseAudio server of this run's own with a null sink
# (a sound device that plays in real time to nowhere), for machines without
# a sound card; both engines then open a real audio device through it.
# Sets AUDIO to what the engines get: "pulse (null sink)" or "none".
start_pulse() {
    AUDIO=none
    command -v pulseaudio >/dev/null || return 0
    mkdir -p "$1/pulse-home"
    HOME=$1/pulse-home pulseaudio -n --daemonize=no --exit-idle-time=-1 --load=module-native-protocol-unix \
        --load="module-null-sink sink_name=null" >"$1/pulse.log" 2>&1 &
    PULSE_PID=$!
    local i
    for ((i = 0; i < 100; i++)); do [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && break; sleep 0.05; done
    [ -S "$XDG_RUNTIME_DIR/pulse/native" ] && AUDIO="pulse (null sink)"
}

stop_pulse() { [ -n "${PULSE_PID:-}" ] && kill "$PULSE_PID" 2>/dev/null && wait "$PULSE_PID" 2>/dev/null; PULSE_PID=; }

# audio_output PID: the sound library the program has mapped (pulse, alsa)
# or "none".
audio_output() {
    if grep -q 'libpulse' "/proc/$1/maps"; then echo pulse
    elif grep -q 'libasound' "/proc/$1/maps"; then echo alsa
    else echo none; fi
}

# png_to_bmp PNG BMP: a 24-bit BMP of an 8-bit RGB or RGBA PNG (the demo's
# pictures), for a peer that reads BMP.
png_to_bmp() {
    python3 - "$1" "$2" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, idat, w = 8, b"", 0
while pos < len(data):
    n, kind = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    if kind == b"IHDR":
        w, h, depth, color = struct.unpack(">IIBB", body[:10])
        assert depth == 8 and color in (2, 6), "8-bit RGB or RGBA only"
        bpp = 3 if color == 2 else 4
    elif kind == b"IDAT":
        idat += body
    pos += 12 + n
raw = zlib.decompress(idat)
stride = w * bpp
rows, prev = [], bytearray(stride)
for y in range(h):
    f = raw[y * (stride + 1)]
    line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - bpp] if i >= bpp else 0
        b = prev[i]
        c = prev[i - bpp] if i >= bpp else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
pad = (4 - w * 3 % 4) % 4
out = bytearray()
for line in reversed(rows):
    for x in range(w):
        r, g, b = line[x * bpp:x * bpp + 3]
        out += bytes((b, g, r))
    out += b"\0" * pad
header = struct.pack("<2sIHHIIiiHHIIiiII", b"BM", 54 + len(out), 0, 0, 54, 40, w, h, 1, 24, 0, len(out), 2835, 2835, 0, 0)
open(sys.argv[2], "wb").write(header + out)
PY
}
