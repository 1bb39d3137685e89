#!/usr/bin/env bash
# Size report of a terminal image: its sections, its code / data / zeroed
# data, its bytes by part (from the linker map IMAGE.map beside it), and the
# largest symbols of code and of static data.
#   image-size.sh IMAGE.elf [COUNT]
set -euo pipefail
elf=$1
count=${2:-12}
symbols=$(arm-none-eabi-nm -C -S -t d --size-sort -r "$elf")
largest() {  # the largest symbols whose type letter matches $1
  awk -v types="$1" -v n="$count" '$3 ~ types && shown < n {
    shown++; printf "%8d  %s\n", $2 + 0, substr($0, index($0, $4)) }' <<<"$symbols"
}
echo "== $(basename "$elf"): sections (bytes, address)"
arm-none-eabi-size -A -d "$elf" |
  awk '$1 ~ /^\.(text|rodata|ARM\.extab|ARM\.exidx|init_array|data|bss)$/ { printf "%-12s %8d  at 0x%08x\n", $1, $2, $3 }'
arm-none-eabi-size -B -d "$elf"
map=${elf%.elf}.map
if [ -f "$map" ]; then
  echo "== by part (bytes: code and constants; initialised and zeroed data)"
  awk -f "$(dirname "$0")/image-parts.awk" "$map"
fi
echo "== largest code and constants (bytes, symbol)"
largest '^[TtRrWw]$'
echo "== largest static data (bytes, symbol)"
largest '^[DdBbVv]$'
