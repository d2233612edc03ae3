#!/usr/bin/env bash
# A seeded walk of damaged saves through the running demo game, in the
# sanitizer build (fuzz/walk/save_walk.cpp): each case writes a damaged copy
# of a save the demo wrote (or of its system data, the checksum made right
# again), loads it through the player's load in a child process of its own,
# plays on and exits. Prints every fault with the command that replays it,
# then the outcomes per family.
#   scripts/save-walk.sh [CASES [SEED]]       (20000 cases of seed 1 unless given)
#   scripts/save-walk.sh --replay SEED INDEX  (one case, its log on the terminal)
# SAVE_WALK_JOBS (4) cases run at once; SAVE_WALK_TIMEOUT (60) seconds make a
# case hung. A fault's damaged file and log are kept in
# build/test/save-walk/TIME/findings. Builds the test preset's walker first
# (SAVE_WALK_BUILD_JOBS, 3, at a time).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake --preset test >/dev/null
cmake --build --preset test -j"${SAVE_WALK_BUILD_JOBS:-3}" --target save_walk >/dev/null
walker=$root/build/test/fuzz/save_walk
export TSUZURI_HEADLESS=1 TSUZURI_QUIET=1

if [ "${1:-}" = --replay ]; then
  if [ $# -ne 3 ] || ! [[ $2 =~ ^[0-9]+$ && $3 =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/save-walk.sh --replay SEED INDEX" >&2
    exit 2
  fi
  out=$root/build/test/save-walk/replay
  mkdir -p "$out"
  exec "$walker" --seed "$2" --case "$3" --out "$out"
fi

cases=${1:-20000}
seed=${2:-1}
if ! [[ $cases =~ ^[0-9]+$ && $seed =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/save-walk.sh [CASES [SEED]] | --replay SEED INDEX" >&2
  exit 2
fi
run=$root/build/test/save-walk/$(date +%Y%m%d-%H%M%S)
mkdir -p "$run"
echo "walking $cases damaged saves of seed $seed, ${SAVE_WALK_JOBS:-4} at a time; log in $run"
status=0
"$walker" --seed "$seed" --cases "$cases" --jobs "${SAVE_WALK_JOBS:-4}" --timeout "${SAVE_WALK_TIMEOUT:-60}" \
  --out "$run/findings" | tee "$run/walk.txt" || status=$?
exit "$status"
