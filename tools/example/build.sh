#!/usr/bin/env bash
# Builds the example game from its sources:
#   tools/example/build.sh [GAME_DIR]
# GAME_DIR (default tools/example/game) receives _CONFIG.TRN, the scripts
# tn_scr.trn and the pictures tn_gra.trn. The tools come from the build
# folder TSUZURI_BUILD (default build/release at the top of the project);
# the pictures are drawn in a temporary folder under TMPDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="${TSUZURI_BUILD:-$top/build/release}"
tools="$build/tools"
mkdir -p "${1:-$here/game}"
game=$(cd "${1:-$here/game}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$tools/tsuzuri-config" write "$here/config.txt" "$game/_CONFIG.TRN"
"$tools/tsuzuri-build" compile "$here/scripts" -o "$game/tn_scr.trn" --utf8 --config "$game/_CONFIG.TRN"
# Debian's Python, with the Pillow of scripts/setup.sh.
/usr/bin/python3 "$here/pictures.py" "$work/pictures"
"$tools/tsuzuri-build" pack-pictures "$work/pictures" -o "$game/tn_gra.trn"
echo "example game built in $game"
