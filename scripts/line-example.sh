#!/usr/bin/env bash
# Makes the README's example of a whole leveling line again: the key script
# that the line generator writes for seed 1 (docs/line/line.keys), and the
# files that the field book records from it on the simulated terminal.
#   scripts/line-example.sh [BUILD_DIR]     (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/cmake-generator.sh"
build=$(cd "${1:-$top/build}" && pwd)
cmake --build "$build" --target make_line fieldbook >/dev/null
out=$top/docs/line
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$out"
rm -f "$out"/*.szd "$out"/*.ud
"$build/tests/fieldbook/make_line" 1 >"$out/line.keys"
"$build/platform/sim/fieldbook" --root "$root" --clock "2026-12-11 09:00:00" --frozen-clock \
    --keys "$out/line.keys" >/dev/null
shopt -s nullglob
cp "$root"/dataszd/*.szd "$root"/dataszd/*.ud "$out"/
ls "$out"
