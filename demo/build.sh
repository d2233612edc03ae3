#!/usr/bin/env bash
# Builds the demo game's folder from its sources with the project's tools:
#   demo/build.sh BUILD_DIR GAME_DIR
# BUILD_DIR is a configured and built CMake build folder (build/release);
# GAME_DIR receives _CONFIG.TRN and the script archive tn_scr.trn.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: demo/build.sh BUILD_DIR GAME_DIR" >&2
  exit 2
fi
demo=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
game=$(cd "$2" && pwd)
tools="$build/tools"
"$tools/tsuzuri-config" write "$demo/config.txt" "$game/_CONFIG.TRN"
"$tools/tsuzuri-build" compile "$demo/scripts" -o "$game/tn_scr.trn" --utf8 --config "$game/_CONFIG.TRN"
echo "demo game built in $game"
