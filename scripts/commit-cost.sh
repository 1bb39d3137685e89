#!/usr/bin/env bash
# What a station's commit costs on the terminal image: a section of 200
# stations (and its end) typed on the emulated ARM7, the instructions
# emulated between the Enter of a station's last reading and the next key
# wait (the station's checks, its element, the state file and the next
# station's first screen), printed for stations 1, 100 and 200, and for the
# end of the section (from the Enter of its summary box).
#   scripts/commit-cost.sh [IMAGE] [SIMULATOR]
# Defaults: build-arm/fieldbook/fieldbook.bin, build/platform/sim/fieldbook.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
image=${1:-$top/build-arm/fieldbook/fieldbook.bin}
sim=${2:-$top/build/platform/sim/fieldbook}
[ "${1:-}" = --help ] && { sed -n 2,9p "$0"; exit 0; }
for f in "$image" "$sim"; do
  [ -f "$f" ] || { echo "commit-cost: $f is missing (build it first)" >&2; exit 2; }
done
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT; [ -n "${KEEP:-}" ] && echo "$work" >&2
stations=200
# One key a line; the line numbers of the keys that end a station are noted.
{
  printf '%s\n' Enter 1 1 '"demo"' Enter '"unit"' Enter '"obs"' Enter '"rec"' Enter \
    Space 3 Enter 12 Enter Enter Enter 11 Enter Space 5 Enter 22 Enter Space 6 Enter Enter \
    2 1 '"cost0001"' Enter '"bm1"' Enter 30.3 Enter 114.2 Enter Enter Enter Enter '"1"' Enter \
    Enter Enter '"+12.0"' Enter Enter Enter Enter Enter Enter Enter Enter Enter 1
  odd="3000 2600 28000 19000 2100 1700 23687 32787"
  even="2100 1700 19000 28000 3000 2600 32687 23787"
  for ((n = 1; n <= stations; n++)); do
    if (( (n - 1) % 5 == 0 )); then printf '%s\n' 21.5 Enter 21.5 Enter; fi
    if (( n % 2 )); then readings=$odd; else readings=$even; fi
    for r in $readings; do
      for ((i = 0; i < ${#r}; i++)); do printf '%s\n' "${r:i:1}"; done
      echo Enter
    done
    echo "# end of station $n"
  done
  printf '%s\n' '"-2"' Enter Enter 5 Enter '"bm2"' Enter 30.3 Enter 114.2 Enter \
    Enter '"+13.0"' Enter Enter Enter Enter Enter Enter Enter Enter Enter \
    "# end of section" 2 7
} >"$work/keys"
# Key waits count from 1, one per key (a quoted text or a number is one key a
# character): the n-th key of the script is taken at key wait n.
awk '/^#/ { print $0 "\t" keys; next }
     /^"/ { keys += length($0) - 2; next }
     /^[0-9.+-]+$/ { keys += length($0); next }
     { keys++ }' "$work/keys" >"$work/marks"
"$sim" --image "$image" --root "$work/flash" --clock "2026-06-01 07:30:00" --frozen-clock \
  --keys "$work/keys" --stats >/dev/null 2>"$work/stats" || true
at() { sed -n "s/.*at key wait $1: \([0-9]*\) instructions.*/\1/p" "$work/stats" | head -1; }
cost() {
  local wait=$1 a b
  a=$(at "$wait"); b=$(at $((wait + 1)))
  [ -n "$a" ] && [ -n "$b" ] || { echo "commit-cost: no figures at key wait $wait" >&2; exit 1; }
  echo $((b - a))
}
for n in 1 100 $stations; do
  wait=$(awk -F'\t' -v m="# end of station $n" '$1 == m { print $2 }' "$work/marks")
  printf 'station %3d: %9d instructions from its last reading to the next key wait\n' "$n" \
    "$(cost "$wait")"
done
wait=$(awk -F'\t' '$1 == "# end of section" { print $2 }' "$work/marks")
printf 'end of the %d-station section: %9d instructions (from the Enter of the summary box: the closing elements and the backup)\n' \
  "$stations" "$(cost "$wait")"
