#!/usr/bin/env bash
# Sets up, builds and runs every test (sanitizer build, headless).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Let ccache share results between checkouts in different folders (CI
# clones afresh each run).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
jobs=$(nproc)
cmake --preset test >/dev/null
cmake --build --preset test -j "$jobs"
ctest --preset test -j "$jobs"
# Each test program again as one process, shuffled: a test that passes only
# in a process of its own fails here. One seed, once, keeps CI short on a
# small machine; the script alone also runs them in order and under more
# seeds, each twice over.
SHUFFLE_SEEDS="1" REPEAT=1 IN_ORDER=0 JOBS="$jobs" scripts/run-test-programs.sh build/test
