#!/usr/bin/env bash
# Times every screen a player opens from the demo, in a real window of a
# virtual X server (Xvfb) of this script's own, on the real clock, with the
# release build: each screen is opened by a real X click (XTest, made by
# scripts/screen-watch.c itself on its own X connection, which reads the
# window's pixels back every millisecond),
# giving the click to the first change of the window and the click to the
# last change before it stood still for 300 ms (the hold not counted); a
# screen that keeps moving (the duel, the staff roll) has no settled time.
# Pixels that change on their own before the click (the click-wait icon)
# are left out. The pointer rests where it will click before each
# measurement, so a hover's light is not counted as the answer.
#
# Each round is one run of the engine, one evening: the title's screens
# (gallery pages and viewers, scenario tree, load screen, exit panel), then
# the story with its screens on the way, to the duel and the staff roll.
# A round that lost its way (a screen that did not open) stops there and
# another is run, up to three more. The save folder holds 200 saves
# throughout (one save the demo writes at stop 2, copied into every slot).
# Printed: min, median and max of each screen over ROUNDS rounds, with the
# fade the screen opens with; the peak resident memory (VmHWM) of each
# round's engine at stages of the evening and at its end; the load average
# before and after (a figure counts from a quiet machine).
# Usage: scripts/measure-screens.sh [ROUNDS]   (needs the release build)
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}

# Where the player clicks, in game pixels of the demo at its own size
# (demo/config.txt; the same places as tests/support/demo_checkpoints.h).
game_w=1024 game_h=768
declare -A at=(
    [logo]="512 384"             # the logo, and the title's circle that starts the story
    [next]="77 384"              # a click that only moves the story on
    [choice_1]="512 237"         # the choice's first option (stop 8)
    [map_region_2]="538 442"     # the click map's middle constellation (stops 12, 13)
    [panel_ok]="652 473"         # the name entry's OK
    [log]="643 740"              # quick buttons: LOG, SAVE, CONFIG
    [save]="797 740"
    [settings]="950 740"
    [settings_voice]="819 397"   # on the settings: the voice page's switch, the font chooser
    [settings_font]="339 474"
    [save_close]="947 704"       # the save and load screen's close button and first slot
    [save_slot_1]="269 173"
    [title_gallery]="390 672"    # the title menu
    [title_tree]="646 672"
    [title_load]="147 672"
    [title_exit]="890 672"
    [gallery_first_picture]="192 224"
    [gallery_scenes]="781 54"    # the gallery's page tabs
    [gallery_music]="941 54"
    [gallery_characters]="448 54"
    [gallery_notes]="736 719"
)
# Seconds each stop of the story needs after the click that led to it, to
# be still again (its frames at 60 a second, and some room).
stop_settle=(0 3 3 5 4 3 4 3 3 5 3 15 7 3.5 5 8 2 2 2 2 1)
saves=200

source scripts/measure-lib.sh
setup_measure game own
start_x "$work"
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
unset TSUZURI_HEADLESS WAYLAND_DISPLAY SDL_RENDER_DRIVER SDL_AUDIODRIVER
# The sound device a player's engine opens (a PulseAudio server of the run's
# own with a null sink, when pulseaudio is installed).
start_pulse "$work"

# The game's pixels in the engine's window: WX, WY (their corner on the
# screen), WW, WH.
find_window() {
    local id i
    for ((i = 0; i < 100; i++)); do
        id=$(xdotool search --onlyvisible --pid "$RUN_PID" 2>/dev/null | head -1) && [ -n "$id" ] && break
        sleep 0.1
    done
    [ -n "$id" ] || { echo "the engine showed no window" >&2; return 1; }
    eval "$(xdotool getwindowgeometry --shell "$id")"
    # The window's menu strip stands above the game's pixels.
    WX=$X WY=$((Y + HEIGHT - game_h)) WW=$WIDTH WH=$game_h
    if ((WIDTH != game_w || HEIGHT < game_h)); then
        echo "the window is ${WIDTH}x$HEIGHT, the positions are for a game of ${game_w}x$game_h" >&2
        return 1
    fi
}

# A round that lost its way (a screen that did not open: a click that fell
# into a slow frame on a loaded machine) stops there; LOST is then set and
# every step below does nothing until the next round.
LOST=

# pause SECONDS: a wait within the round.
pause() { [ -n "$LOST" ] || sleep "$1"; }

# point NAME: the pointer onto a place of the table.
point() {
    [ -z "$LOST" ] || return 0
    local x y
    read -r x y <<<"${at[$1]}"
    xdotool mousemove $((WX + x)) $((WY + y))
}

# click NAME [BUTTON]: a player's click there, the button held a few frames.
click() {
    [ -z "$LOST" ] || return 0
    point "$1"
    xdotool mousedown "${2:-1}" sleep 0.07 mouseup "${2:-1}"
}

# story FROM TO: the clicks from stop FROM on to stop TO, each left to settle.
story() {
    local s
    for ((s = $1; s < $2; s++)); do
        case $s in
        0) click logo ;;
        8) click choice_1 ;;
        12 | 13) click map_region_2 ;;
        17) click panel_ok ;;
        *) click next ;;
        esac
        pause "${stop_settle[s + 1]}"
    done
}

declare -A first settled fade count
order=()
# measure KEY FADE PLACE [BUTTON]: the pointer to PLACE, still, then the
# timed press there; the figures kept under KEY.
measure() {
    [ -z "$LOST" ] || return 0
    local key=$1 f s p
    point "$3"
    sleep 0.6 # a hover's light fades in over 16 frames
    read -r f s p < <("$work/screen-watch" click "$WX" "$WY" "$WW" "$WH" "${4:-1}")
    [ -n "${fade[$key]+set}" ] || order+=("$key")
    fade[$key]=$2
    if [ "$f" = - ]; then
        LOST=$key
        echo "  $key: the window did not change; the round lost its way here and stops"
        return 0
    fi
    count[$key]=$((${count[$key]:-0} + 1))
    first[$key]+="$f "
    settled[$key]+="$s "
    echo "  $key: first change $f ms, settled $s ms (the press's round trip $p ms)"
}
declare -A peak_at
stages=()
# peak_so_far STAGE: the engine's peak resident memory (VmHWM) so far, kept
# under STAGE.
peak_so_far() {
    [ -z "$LOST" ] || return 0
    [ -n "${peak_at[$1]+set}" ] || stages+=("$1")
    peak_at[$1]+="$(rss_mb "$RUN_PID" VmHWM) "
}
# back: a right click that closes the screen, then SECONDS to settle.
back() {
    [ -z "$LOST" ] || return 0
    xdotool mousedown 3 sleep 0.07 mouseup 3
    sleep "$1"
}

# One save written by the demo at stop 2, into slot 1 of the save screen,
# then copied into every slot, each file named by its slot.
first_pixels "$work" "$work/game" "$engine"
find_window
sleep 1.5
click logo
sleep 2.5
story 0 2
click save
sleep 1.5
click save_slot_1
sleep 1.5
end_run
save_folder=$work/game/save
[ -s "$save_folder/save01.sav" ] || { echo "the demo wrote no save into $save_folder" >&2; exit 1; }
for ((n = 2; n <= saves; n++)); do cp "$save_folder/save01.sav" "$save_folder/$(printf 'save%02d.sav' "$n")"; done
echo "save folder: $(ls "$save_folder" | grep -c '^save[0-9]*\.sav$') files (the system data file included)"

echo "display $DISPLAY; audio device: $AUDIO; load average before: $(load_average)"
# One evening: a run of the engine from its start to the staff roll.
evening() {
    first_pixels "$work" "$work/game" "$engine"
    find_window
    pause 1.5
    peak_so_far "the logo"
    [ -n "$LOST" ] || echo "  sound library mapped: $(audio_output "$RUN_PID")"
    click logo
    pause 2.5

    # The title's screens.
    measure gallery_pictures "cross-fade from the title (transition 2, 16 frames)" title_gallery
    pause 1
    measure picture_viewer "zoom out of the thumbnail (16 steps)" gallery_first_picture
    pause 1
    back 1.5
    measure gallery_scenes "cross-fade (transition 2: the page closed and opened again)" gallery_scenes
    pause 1
    measure gallery_music "cross-fade (transition 2)" gallery_music
    pause 1
    measure gallery_characters "cross-fade (transition 2)" gallery_characters
    pause 1
    measure gallery_notes "cross-fade (transition 2)" gallery_notes
    pause 1
    back 2.5
    measure scenario_tree "cross-fade (transition 2)" title_tree
    pause 1
    back 2.5
    measure load_screen_200_saves "cross-fade (transition 2)" title_load
    pause 1
    click save_close
    pause 2.5
    measure exit_panel "the panel opens from its middle line (7 frames); no screen fade" title_exit
    [ -n "$LOST" ] || xdotool key Escape
    pause 2
    peak_so_far "the title's screens"

    # The story, and the screens on its way.
    story 0 2
    measure system_menu "none (the pop-up is drawn at once)" logo 3
    back 1.5
    measure settings "none (quick button 9 opens it without transition)" settings
    pause 0.5
    measure settings_voice_page "none (a page of the open screen)" settings_voice
    back 1
    measure font_chooser "none (drawn over the settings)" settings_font
    back 1
    back 1.5
    measure save_screen_200_saves "cross-fade (transition 2, 16 frames)" save
    pause 1
    click save_close
    pause 1.5
    measure save_screen_200_saves_again "cross-fade (transition 2), opened before" save
    pause 1
    click save_close
    pause 1.5
    peak_so_far "stop 2 and its screens"
    story 2 7
    measure text_backlog "none" log
    back 1.5
    measure scene_backlog "none (the scene of the entry is drawn again)" next 4
    pause 1
    back 2
    peak_so_far "stop 7 and the backlogs"
    story 7 16
    measure name_entry "none (the name entry has no opening animation)" next
    pause 2
    peak_so_far "stop 17 (the movie at stop 15 played)"
    story 17 19
    measure battle "cross-fade (transition 2), then its start banner" next
    pause 50 # the duel lost by waiting (3000 frames)
    click next
    pause 5
    measure staff_roll "lines fade in over 127 steps; backgrounds cross-fade over 255" next
    pause 1
    peak_so_far "the staff roll: the whole evening"
    [ -n "$LOST" ] || echo "  peak resident memory of the evening (VmHWM): $(rss_mb "$RUN_PID" VmHWM) MB"
    end_run
}

# Rounds until every screen has ROUNDS figures (a lost round adds one, up to
# three more).
fewest() {
    local key n=$rounds
    ((${#order[@]})) || { echo 0; return; }
    for key in "${order[@]}"; do ((${count[$key]:-0} < n)) && n=${count[$key]:-0}; done
    echo "$n"
}
for ((r = 1; r <= rounds + 3 && $(fewest) < rounds; r++)); do
    echo "round $r (load $(load_average))"
    LOST=
    evening
done
echo "load average after: $(load_average)"

stats() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '
    $1 == "-" { missing++; next }
    { v[++n] = $1 }
    END {
        if (!n) { printf "-"; exit }
        printf "%.0f / %.0f / %.0f", v[1], v[int((n + 1) / 2)], v[n]
        if (missing) printf " (%d not settled)", missing
    }'; }
printf '\n| screen (%dx%d, %d saves) | the fade it opens with | runs | click to first change, ms: min / median / max | click to settled, ms: min / median / max |\n' \
    "$game_w" "$game_h" "$saves"
printf '|---|---|---|---|---|\n'
for key in "${order[@]}"; do
    printf '| %s | %s | %s | %s | %s |\n' "$key" "${fade[$key]}" "${count[$key]:-0}" "$(stats <<<"${first[$key]:-}")" \
        "$(stats <<<"${settled[$key]:-}")"
done
printf '\npeak resident memory (VmHWM) so far, each round that got there in turn, MB:\n'
for stage in "${stages[@]}"; do printf '  %s: %s\n' "$stage" "${peak_at[$stage]% }"; done
