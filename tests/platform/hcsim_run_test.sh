#!/usr/bin/env bash
# hcsim --run: an application that arrives in the flash root (as a download
# puts it there: written aside, then renamed) is run on the emulated
# terminal, and again when a new download replaces it; a bad run request is
# refused at start.  hcsim_run_test.sh HCSIM GUEST_IMAGE WORK
set -euo pipefail
hcsim=$1 guest=$2 work=$3
rm -rf "$work" && mkdir -p "$work/flash" "$work/bus"
cd "$work"
printf 'raw:0x6B 4 2 raw:0x45\n' > echo.keys
"$hcsim" --root flash --bus bus --clock "2026-12-11 09:00:00" --run /FLASH/APP.HEX \
  --keys echo.keys > out.txt 2> err.txt &
pid=$!
trap 'kill "$pid" 2>/dev/null || true' EXIT
wait_for() {  # wait_for COUNT TEXT: until out.txt holds TEXT COUNT times (10 s at most)
  for _ in $(seq 100); do
    [ "$(grep -c -- "$2" out.txt || true)" -ge "$1" ] && return 0
    sleep 0.1
  done
  echo "no '$2' (x$1) from hcsim:"; cat out.txt err.txt; exit 1
}
wait_for 1 "runs when it arrives"
for n in 1 2; do
  cp "$guest" flash/APP.HEX.part && mv flash/APP.HEX.part flash/APP.HEX
  wait_for "$n" "the application ended"
done
kill -INT "$pid"
wait "$pid"
trap - EXIT
[ "$(grep -c 'hcsim: running /FLASH/APP.HEX' out.txt)" -eq 2 ] || { cat out.txt; exit 1; }
grep -A2 'the application ended' out.txt | grep -q '^|42 ' || { cat out.txt; exit 1; }

for args in "--run /FLASH/../x" "--run /FLASH/APP.HEX --keys missing.keys" "--keys echo.keys"; do
  # shellcheck disable=SC2086
  if "$hcsim" --root flash --bus bus $args > /dev/null 2>&1; then
    echo "hcsim accepted: $args"; exit 1
  fi
done
echo "hcsim ran the application at each download"
