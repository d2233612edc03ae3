#!/usr/bin/env bash
# Runs every test program once as one process, whole: in declaration order
# and shuffled under a few seeds (twice over each). CTest runs each test in a
# process of its own, which hides a test that leans on what an earlier one
# left behind; this run shows it.
#   scripts/run-test-programs.sh [BUILD_DIR]   (default build/test)
# SHUFFLE_SEEDS (default "1 2 3"), REPEAT (default 2: each shuffled run goes
# twice over), IN_ORDER (default 1; 0 leaves out the run in declaration
# order) and JOBS (default 3) change the run.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/test}
seeds=${SHUFFLE_SEEDS:-"1 2 3"}
jobs=${JOBS:-3}
repeat=${REPEAT:-2}
in_order=${IN_ORDER:-1}
logs=$(mktemp -d)
export TSUZURI_HEADLESS=1 logs seeds repeat in_order

run_program() {
    local program=$1 name status=0
    name=$(basename "$program")
    # As CTest runs them: from the test programs' folder.
    cd "$(dirname "$program")" || return 1
    if [[ $in_order == 1 ]]; then
        "./$name" --gtest_brief=1 >"$logs/$name-order.txt" 2>&1 || status=1
    fi
    for seed in $seeds; do
        "./$name" --gtest_brief=1 --gtest_shuffle --gtest_random_seed="$seed" --gtest_repeat="$repeat" \
            >"$logs/$name-seed$seed.txt" 2>&1 || status=1
    done
    if [[ $status == 0 ]]; then
        echo "passed whole: $name ($([[ $in_order == 1 ]] && echo "in order and ")shuffled with seeds $seeds)"
    else
        echo "FAILED whole: $name"
        grep -h "^\[  FAILED  \]" "$logs/$name"-*.txt | sort -u | sed 's/^/  /'
        echo "  logs in $logs"
    fi
    return $status
}
export -f run_program

programs=$(find "$build/tests" -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort)
if [[ -z $programs ]]; then
    echo "no test programs in $build/tests" >&2
    exit 1
fi
# The real-display check waits on a virtual X server in real time: it runs
# alone afterwards, as CTest runs it, so that the others cannot starve it.
status=0
printf '%s\n' $programs | grep -v '/test_display$' | xargs -P "$jobs" -I{} bash -c 'run_program "$@"' _ {} || status=1
for program in $programs; do
    [[ $program == */test_display ]] || continue
    run_program "$program" || status=1
done
# The logs of a failure stay for reading; a run that passed leaves nothing.
[[ $status == 0 ]] && rm -rf "$logs"
exit $status
