#!/usr/bin/env bash
# Builds the example game from its sources:
#   tools/example/build.sh [GAME_DIR]
# GAME_DIR (default tools/example/game) receives _CONFIG.TRN, the scripts
# tn_scr.trn, the pictures tn_gra.trn, the music tn_bgm.trn and the sound
# effects tn_se.trn. The tools come from the build folder TSUZURI_BUILD
# (default build/release at the top of the project); the pictures and
# sounds are made in a temporary folder under TMPDIR.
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
# The music as WADY streams; the sound effects as Ogg Vorbis (oggenc, of
# Debian's vorbis-tools) in a folder archive, whose files' times are set to
# one value so that every build writes the same bytes.
/usr/bin/python3 "$here/sounds.py" "$work/sounds"
"$tools/tsuzuri-build" pack-music "$work/sounds/music" -o "$game/tn_bgm.trn"
mkdir -p "$work/tn_se"
for wav in "$work"/sounds/se/*.wav; do
  oggenc -Q -s 1 -q 3 -o "$work/tn_se/$(basename "${wav%.wav}").ogg" "$wav"
done
find "$work/tn_se" -exec touch -h -d @946684800 {} +
"$tools/tsuzuri-build" pack-folder "$work/tn_se" -o "$game/tn_se.trn"
echo "example game built in $game"
