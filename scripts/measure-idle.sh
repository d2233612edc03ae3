#!/usr/bin/env bash
# Measures what a player of the demo (at its own size, so that a click in
# the middle of the window starts the game at the title) sees and what it
# costs,
# in windows of a virtual X server (Xvfb) that this script starts itself:
#   - start-up: from exec of the engine program to the first pixels of its
#     window reaching the X server (read back), and to the first frame
#     whose picture is the game's first composed one (the middle band of
#     the window as it stands once the logo settled), with the font cache (a
#     later start) and without it (only the font cache removed: a first
#     start), with the renderer the engine picks and with OpenGL forced;
#   - CPU (every thread of the process) while it waits at the logo, at a
#     text line waiting for its click with the animated click-wait icon, at
#     the title menu and with screens open, when the engine has them;
#   - resident memory and the shared libraries mapped at the text line, on
#     a first start and a later one.
# The machine may be shared: the load average is printed beside the figures.
# Usage: scripts/measure-idle.sh [SECONDS] [STARTS]   (needs the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
starts=${2:-3}
source scripts/measure-lib.sh
setup_measure game own

start_x "$work"
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset TSUZURI_HEADLESS WAYLAND_DISPLAY SDL_RENDER_DRIVER
echo "display $DISPLAY; load average before: $(load_average)"

drop_font_cache() { rm -f "$work/game/_FONTSET.TRN" "$work"/cache/tsuzuri/_FONTSET-*.TRN; }

# One start to the first pixels (FIRST_MS) and the first picture
# (PICTURE_MS, once REFERENCE is known); the font cache dropped first when
# asked.
start_once() {
    if [ "$1" = no_cache ]; then drop_font_cache; fi
    first_picture "$work" "$work/game" "${REFERENCE:-none}" "$engine"
}

# A start that runs until the font cache is written.
write_font_cache() {
    start_once cache
    for ((i = 0; i < 300; i++)); do
        [ -s "$work/game/_FONTSET.TRN" ] && break
        sleep 0.1
    done
    sleep 0.5
    end_run
}

# Start-up, STARTS times each.
for renderer in auto opengl; do
    if [ "$renderer" = opengl ]; then export SDL_RENDER_DRIVER=opengl; else unset SDL_RENDER_DRIVER; fi
    for cache in cache no_cache; do
        if [ "$cache" = cache ]; then
            write_font_cache
            # The logo settled, with this renderer: its band is the first picture.
            reference_band "$work" "$work/game" "$engine"
        fi
        times=() pictures=() cpus=()
        for ((i = 0; i < starts; i++)); do
            start_once "$cache"
            times+=("$FIRST_MS")
            pictures+=("$PICTURE_MS")
            cpus+=("$PICTURE_CPU_MS")
            sleep 1
            end_run
        done
        printf 'start-up, exec to first pixels, %-8s %-6s: median %s ms (each: %s)\n' \
            "$cache" "$renderer" "$(printf '%s\n' "${times[@]}" | median)" "${times[*]}"
        printf 'start-up, exec to the first composed picture, %-8s %-6s: median %s ms (each: %s)\n' \
            "$cache" "$renderer" "$(printf '%s\n' "${pictures[@]}" | median)" "${pictures[*]}"
        printf 'start-up, CPU to the first composed picture (read when the frame was found), %-8s %-6s: %s ms\n' \
            "$cache" "$renderer" "${cpus[*]}"
    done
done
unset SDL_RENDER_DRIVER

# The waits, on a first start (no font cache) and a later one.
for run in first_start later_start; do
    if [ "$run" = first_start ]; then drop_font_cache; fi
    first_pixels "$work" "$work/game" "$engine"
    sleep 3 # start-up work is not idle time
    if [ "$run" = later_start ]; then
        echo "idle at the logo: $(cpu_percent "$RUN_PID" "$seconds") % of a core over $seconds s (load $(load_average))"
    fi
    click_window "$RUN_PID" # the logo
    sleep 2
    if [ "$run" = later_start ]; then
        echo "idle at the title menu (a click map at rest, its music playing): $(cpu_percent "$RUN_PID" "$seconds") % of a core over $seconds s (load $(load_average))"
    fi
    click_window "$RUN_PID" # the title: the study fades in, its first line is shown
    sleep 4
    if [ "$run" = later_start ]; then
        echo "idle at a text line waiting with the click-wait icon: $(cpu_percent "$RUN_PID" "$seconds") % of a core over $seconds s (load $(load_average))"
    fi
    echo "resident memory at the text line, $run: $(rss_mb "$RUN_PID") MB now, $(rss_mb "$RUN_PID" VmHWM) MB at its peak"
    echo "shared libraries mapped at the text line, $run: $(shared_libraries "$RUN_PID")"
    # A right click at the text line opens the system menu, once it exists.
    if [ "$run" = later_start ]; then
        if grep -rqs 'ScreenSlot::kSystemMenu, *{' src/screens src/engine; then
            click_window "$RUN_PID" 3
            sleep 2
            echo "idle with the system menu open (the click-wait icon animates under it): $(cpu_percent "$RUN_PID" "$seconds") % of a core over $seconds s (load $(load_average))"
            # Closed again; then the save screen, where nothing moves.
            click_window "$RUN_PID" 3
            sleep 2
            click_game "$RUN_PID" 797 740 # the SAVE quick button
            sleep 3
            echo "idle with the save screen open (nothing moves; the story's music plays): $(cpu_percent "$RUN_PID" "$seconds") % of a core over $seconds s (load $(load_average))"
        else
            echo "idle with a screen open: not measured, the engine has no screen yet"
        fi
    fi
    end_run
done
echo "load average after: $(load_average)"
