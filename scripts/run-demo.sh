#!/usr/bin/env bash
# Sets up, builds the engine and its tools, builds the demo game's folder and
# starts the engine in it. Pass TSUZURI_HEADLESS=1 to run without a display.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Let ccache share results between checkouts in different folders (CI
# clones afresh each run).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs"
game=build/demo-game
mkdir -p "$game"
if [ -x demo/build.sh ]; then
  demo/build.sh build/release "$game"
fi
cd "$game"
exec ../release/tsuzuri "$@"
