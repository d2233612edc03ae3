#!/usr/bin/env bash
# Builds the engine and its tests with ThreadSanitizer (build/tsan) and runs
# the tests that start threads: the start-up without a font cache and the
# background atlas build (with an exit in the middle of it), the font
# chooser, atlas resets, sound, movies, parallel drawing, the frame loop and
# the demo and evening scenarios. A data race, a lock-order inversion or a
# race at the exit fails the run.
#   scripts/run-tsan.sh            build and run
#   JOBS=3                         parallel builds and tests (default 3)
#   TESTS='regex'                  another selection of tests (CTest names)
# The whole story of the demo and the evening take 10 to 20 minutes each
# under ThreadSanitizer on a busy machine (the preset allows an hour).
# Not part of CI, whose time it would double: run it after a change to a
# thread, to what one reads or to the exit path.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-3}
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"

suites=(
    StartupSequence FontCache FontAtlasTest FontAtlasCells
    ConfigScreenTest ConfigScreenScenario
    Sound SoundDevice SoundChannelsTest Movies MovieTest MovieDecoderModule
    RunInParallel FrameLoop
    DemoGame DemoSave EveningTest EveningSecondRun
)
# The message window's glyph pictures across an atlas rebuild.
default_tests="^(($(IFS='|'; echo "${suites[*]}"))\\.|MessageWindow\\.GlyphsOfOneCharacterShareOnePictureUntilTheAtlasChanges)"
tests=${TESTS:-$default_tests}

# halt_on_error: the first report fails the test that made it.
# die_after_fork=0: the exit tests fork a child that starts threads; the
# parent has none of its own at that moment.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
ctest --preset tsan -R "$tests" -j "$jobs"
