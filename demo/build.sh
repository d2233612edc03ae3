#!/usr/bin/env bash
# Builds the demo game's folder from its sources with the project's tools:
#   demo/build.sh BUILD_DIR GAME_DIR
# BUILD_DIR is a configured and built CMake build folder (build/release);
# GAME_DIR receives _CONFIG.TRN, the script archive tn_scr.trn and the
# pictures, sounds, music and movie made by the recipes in demo/assets
# (their working files go to BUILD_DIR/demo-assets, or to DEMO_ASSETS_DIR
# when set, so that two builds at once need not share them).
#
# Music: the folder holds both the WADY archive tn_bgm.trn and the same
# pieces as Ogg Vorbis (tn_ogmBGM01.OGG ...). The engine plays the Ogg files
# only when tn_ogm.trn is present; DEMO_MUSIC=ogg writes that marker, the
# default (wady) removes it.
set -euo pipefail
if [ $# -ne 2 ]; then
  echo "usage: demo/build.sh BUILD_DIR GAME_DIR" >&2
  exit 2
fi
case "${DEMO_MUSIC:-wady}" in
  wady | ogg) ;;
  *) echo "demo/build.sh: DEMO_MUSIC is wady or ogg, not '$DEMO_MUSIC'" >&2; exit 2 ;;
esac
demo=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
game=$(cd "$2" && pwd)
tools="$build/tools"
assets="${DEMO_ASSETS_DIR:-$build/demo-assets}"

"$tools/tsuzuri-config" write "$demo/config.txt" "$game/_CONFIG.TRN"
"$tools/tsuzuri-build" compile "$demo/scripts" -o "$game/tn_scr.trn" --utf8 --config "$game/_CONFIG.TRN"

"$demo/assets/build-assets.sh" "$assets"
# The folder archives record each file's time: one fixed time for all, so
# that every build writes the same bytes.
find "$assets" -exec touch -h -d @946684800 {} +
"$tools/tsuzuri-build" pack-pictures "$assets/tn_gra" -o "$game/tn_gra.trn" >/dev/null
for folder in tn_pg tn_jpg tn_se tn_cv tn_anim; do
  "$tools/tsuzuri-build" pack-folder "$assets/$folder" -o "$game/$folder.trn"
done
"$tools/tsuzuri-build" pack-music "$assets/music" -o "$game/tn_bgm.trn" >/dev/null
cp "$assets"/ogm/tn_ogmBGM*.OGG "$game/"
if [ "${DEMO_MUSIC:-wady}" = ogg ]; then
  : > "$game/tn_ogm.trn"
else
  rm -f "$game/tn_ogm.trn"
fi
echo "demo game built in $game"
