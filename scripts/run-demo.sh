#!/usr/bin/env bash
# Sets up, builds the engine, its tools and the demo game (the release build
# makes the demo's files in build/release/demo-game), copies the game into
# build/demo-game, where the player's saves stay between runs, and starts the
# engine there. Pass TSUZURI_HEADLESS=1 to run without a display, and
# DEMO_MUSIC=ogg to hear the music as Ogg Vorbis instead of WADY.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${DEMO_MUSIC:-wady}" in
  wady | ogg) ;;
  *) echo "scripts/run-demo.sh: DEMO_MUSIC is wady or ogg, not '$DEMO_MUSIC'" >&2; exit 2 ;;
esac
scripts/setup.sh
# Let ccache share results between checkouts in different folders (CI
# clones afresh each run).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
game=build/demo-game
mkdir -p "$game"
cp -R build/release/demo-game/. "$game/"
# The folder holds the music both ways; the marker file picks the Ogg files.
if [ "${DEMO_MUSIC:-wady}" = ogg ]; then
  : > "$game/tn_ogm.trn"
else
  rm -f "$game/tn_ogm.trn"
fi
cd "$game"
exec ../release/tsuzuri "$@"
