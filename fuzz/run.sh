#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for SECONDS (default 5)
# from its seed corpus, as many at once as there are CPUs:
#   run.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/cmake-generator.sh"
seconds=${1:-5}
build=${2:-$top/build-fuzz}
CC=clang CXX=clang++ cmake -S "$top/fuzz" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null
# Runs one target; its output goes to fuzz_NAME.log, its exit status to
# fuzz_NAME.status.
fuzz_one() {
  local name=$1 corpus="$build/corpus/$1" status=0
  mkdir -p "$corpus"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/fuzz_$name" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$build/" \
    "$corpus" "$top/fuzz/seeds/$name" 2>"$build/fuzz_$name.log" || status=$?
  echo "$status" >"$build/fuzz_$name.status"
}
names=()
for name in scanf numtext htxml decoders project frame packet legacy section office ud ij level points calibration; do
  while [ "$(jobs -pr | wc -l)" -ge "$(nproc)" ]; do wait -n || true; done
  rm -f "$build/fuzz_$name.status"
  fuzz_one "$name" &
  names+=("$name")
done
wait
failed=0
for name in "${names[@]}"; do
  echo "-- fuzz_$name for ${seconds}s"
  if [ "$(cat "$build/fuzz_$name.status" 2>/dev/null)" = 0 ]; then
    tail -1 "$build/fuzz_$name.log"
  else
    tail -40 "$build/fuzz_$name.log"
    failed=1
  fi
done
exit "$failed"
