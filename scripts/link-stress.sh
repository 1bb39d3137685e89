#!/usr/bin/env bash
# Stress run of the PC link tests: the ThreadSanitizer set of scripts/test,
# repeated RUNS times while pinned to one CPU with BUSY busy loops pinned
# beside it, so that the library's threads are preempted at every point.
# Prints the failing tests and the count of failed runs, keeps the logs of
# failed runs in build-tsan/stress-logs; exits 1 when any run failed. Not part of scripts/test: it takes minutes.
#
#   scripts/link-stress.sh [RUNS] [BUSY]      (defaults: 100 runs, 2 loops)
#
# Builds build-tsan first (as scripts/test does). Set CPU to pin elsewhere.
set -euo pipefail
runs=${1:-100}
busy=${2:-2}
cpu=${CPU:-0}
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/cmake-generator.sh"
cd "$top"
set_re='^(PacketTest|PacketNoTerminal|HcsimProcess|TransportTest|PortNumbers|Exports|Face|Window|Question|Debug)\.'

cmake -S "$top" -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQZ_TSAN=ON >/dev/null
cmake --build build-tsan -j"$(nproc)" --target qzdll_tests pc_tests hcsim >/dev/null

loops=()
stop_loops() {
    local pid
    for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap stop_loops EXIT
for ((i = 0; i < busy; ++i)); do
    taskset -c "$cpu" bash -c 'while :; do :; done' &
    loops+=($!)
done

logs=build-tsan/stress-logs
rm -rf "$logs"
mkdir -p "$logs"
log=$logs/last.log
failed_runs=0
declare -A failed_tests=()
start=$(date +%s)
for ((run = 1; run <= runs; ++run)); do
    if ! TSAN_OPTIONS=halt_on_error=1 taskset -c "$cpu" \
        ctest --test-dir build-tsan -j1 --timeout 120 -R "$set_re" >"$log" 2>&1; then
        failed_runs=$((failed_runs + 1))
        cp "$log" "$logs/run-$run.log"
        for f in build-tsan/Testing/Temporary/LastTest*.log; do
            cp "$f" "$logs/run-$run-$(basename "$f")"
        done
        while read -r name; do
            failed_tests[$name]=$((${failed_tests[$name]:-0} + 1))
        done < <(sed -n "s/^[[:space:]]*[0-9][0-9]* - \([^ ]*\) (.*/\1/p" "$log")
    fi
    printf '\rrun %d/%d, failed runs %d' "$run" "$runs" "$failed_runs" >&2
done
echo >&2
for name in "${!failed_tests[@]}"; do
    echo "failed ${failed_tests[$name]} times: $name"
done
echo "runs $runs, failed runs $failed_runs, busy loops $busy on cpu $cpu," \
    "$(($(date +%s) - start)) s; logs of failed runs in $logs"
[ "$failed_runs" -eq 0 ]
