#!/usr/bin/env bash
# Makes the demo game's pictures, sounds and movie from their recipes:
#   demo/assets/build-assets.sh OUT
# OUT receives the folders that demo/build.sh packs: tn_gra (pictures for the
# picture archive), tn_pg (PNG picture folder), tn_jpg (picture sequences),
# tn_se (sound effects), tn_cv (voices), tn_anim (the movie), music (WAV
# sources of the WADY music) and ogm (the same music as Ogg Vorbis).
# Every step is deterministic: seeded recipes, no dates in any file.
set -euo pipefail
if [ $# -ne 1 ]; then
  echo "usage: demo/assets/build-assets.sh OUT" >&2
  exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
# Debian's Python, whose Pillow setup.sh installs (not another python3 that
# may come first on PATH).
py=/usr/bin/python3
rm -rf "$out"/tn_gra "$out"/tn_pg "$out"/tn_jpg "$out"/movie "$out"/music "$out"/se_wav "$out"/cv_wav \
       "$out"/tn_se "$out"/tn_cv "$out"/tn_anim "$out"/ogm

"$py" "$here/pictures.py" "$out" &
pictures=$!
"$py" "$here/sounds.py" "$out"
wait "$pictures"

# Sounds as Ogg Vorbis with a fixed stream serial number, a few at a time.
mkdir -p "$out/tn_se" "$out/tn_cv" "$out/ogm" "$out/tn_anim"
{
  for f in "$out"/se_wav/*.wav; do printf '%s\0%s\0' "$f" "$out/tn_se/$(basename "${f%.wav}").ogg"; done
  for f in "$out"/cv_wav/*.wav; do printf '%s\0%s\0' "$f" "$out/tn_cv/$(basename "${f%.wav}").ogg"; done
  for n in 01 02; do printf '%s\0%s\0' "$out/music/M$n.wav" "$out/ogm/tn_ogmBGM$n.OGG"; done
} | xargs -0 -n 2 -P 4 sh -c 'oggenc -Q -s 1 -q 3 -o "$1" "$0"'

# The movie: the ink-drop frames with their sound as an MPEG-1 program
# stream, written bit-exact (no encoder version, no metadata).
ffmpeg -nostdin -y -loglevel error -framerate 12 -i "$out/movie/f%02d.png" -i "$out/se_wav/INKDROP.wav" \
  -map 0:v -map 1:a -c:v mpeg1video -q:v 4 -pix_fmt yuv420p -r 24 -c:a mp2 -b:a 96k -shortest \
  -map_metadata -1 -fflags +bitexact -flags:v +bitexact -flags:a +bitexact -f mpeg "$out/tn_anim/INKDROP.MPG"
