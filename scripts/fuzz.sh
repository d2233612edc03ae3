#!/usr/bin/env bash
# Builds the fuzz preset and runs every libFuzzer target (or the named ones)
# for MINUTES each, FUZZ_JOBS (6) at a time, from the seeds and dictionaries
# the build writes; then prints each target's executions, coverage, features
# and findings:
#   scripts/fuzz.sh MINUTES [TARGET...]      (TARGET as decode_png, no "fuzz_")
# An input that crashes, trips a sanitizer, leaks, takes over 10 s or needs
# over 2 GiB is a finding, kept in build/fuzz/fuzz-runs/TIME/TARGET/findings
# with the target's log. A target that finds one starts again on the rest of
# its minutes, up to FUZZ_MAX_FINDINGS (5). The corpus of each target grows
# in build/fuzz/corpus/TARGET from run to run. FUZZ_BUILD_JOBS (4) bounds the
# build; leaks inside system libraries are suppressed by fuzz/lsan.supp.
set -euo pipefail

if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: scripts/fuzz.sh MINUTES [TARGET...]" >&2
  exit 2
fi
minutes=$1
shift
jobs=${FUZZ_JOBS:-6}
max_findings=${FUZZ_MAX_FINDINGS:-5}

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=1
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${FUZZ_BUILD_JOBS:-4}" >/dev/null

bin=$root/build/fuzz/fuzz
if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for f in "$bin"/fuzz_*; do
    name=${f##*/fuzz_}
    [ "$name" = seeds ] || targets+=("$name")
  done
fi
for t in "${targets[@]}"; do
  [ -x "$bin/fuzz_$t" ] || { echo "no fuzz target '$t' in $bin" >&2; exit 2; }
done

run=$root/build/fuzz/fuzz-runs/$(date +%Y%m%d-%H%M%S)
mkdir -p "$run"
export UBSAN_OPTIONS=print_stacktrace=1
# Leaks inside system libraries that the engine cannot free.
export LSAN_OPTIONS=suppressions=$root/fuzz/lsan.supp

# One target for its minutes, started again after each finding.
run_target() {
  local t=$1 dir=$run/$1 corpus=$root/build/fuzz/corpus/$1
  local end=$((SECONDS + minutes * 60)) seeds=() options=()
  mkdir -p "$dir/findings" "$corpus"
  [ -d "$bin/seeds/$t" ] && seeds=("$bin/seeds/$t")
  [ -f "$bin/dict/$t.dict" ] && options=("-dict=$bin/dict/$t.dict")
  date +%s >"$dir/start"
  while [ $((end - SECONDS)) -gt 0 ]; do
    local before
    before=$(find "$dir/findings" -type f | wc -l)
    "$bin/fuzz_$t" -max_total_time=$((end - SECONDS)) -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$dir/findings/" "${options[@]}" "$corpus" "${seeds[@]}" >>"$dir/log" 2>&1 || true
    local after
    after=$(find "$dir/findings" -type f | wc -l)
    # A stop without a finding is the end of the time (or a target that
    # cannot start, which trying again would not mend).
    [ "$after" -gt "$before" ] && [ "$after" -lt "$max_findings" ] || break
  done
  date +%s >"$dir/end"
}

echo "fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time; logs in $run"
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$t" &
done
wait

{
  printf '%-20s %7s %12s %7s %8s %7s  %s\n' target minutes executions cov features corpus findings
  for t in "${targets[@]}"; do
    dir=$run/$t
    ran=$(( ($(cat "$dir/end") - $(cat "$dir/start") + 30) / 60 ))
    execs=$(awk '/stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }' "$dir/log")
    # A target stopped before its first status line has none of these.
    cov=$(grep -o 'cov: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2 || true)
    ft=$(grep -o 'ft: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2 || true)
    corpus=$(grep -o 'corp: [0-9]*' "$dir/log" | tail -1 | cut -d' ' -f2 || true)
    found=$(cd "$dir/findings" && ls -1 | sed 's/-.*//' | sort | uniq -c | awk '{ printf "%s%s %s", s, $1, $2; s = ", " }')
    printf '%-20s %7s %12s %7s %8s %7s  %s\n' "$t" "$ran" "$execs" "${cov:-?}" "${ft:-?}" "${corpus:-?}" "${found:-none}"
  done
  # What each finding was: the sanitizer's or libFuzzer's summary line.
  for t in "${targets[@]}"; do
    grep -hE '^SUMMARY: |ERROR: libFuzzer: (timeout|out-of-memory|deadly signal)' "$run/$t/log" | sed 's/^/  /' |
      sort | uniq -c | sed "s/^/$t: /" || true
  done
} | tee "$run/summary.txt"
echo "findings and logs: $run"
