#!/usr/bin/env bash
# Size report of a terminal image: its sections, its code / data / zeroed
# data, its bytes by part (from the linker map IMAGE.map beside it), and the
# largest symbols of code and of static data; last the image against its
# budget, failing (exit 1) when it is over:
#   code: the read-only sections (code, constants, tables), at most
#         QZ_CODE_BUDGET bytes (160 KiB);
#   RAM:  the initialised and the zeroed data, which hold the start-up
#         object's stack and, when linked, the C library's heap, at most
#         QZ_RAM_BUDGET bytes (40 KiB).
#   image-size.sh IMAGE.elf [COUNT]
set -euo pipefail
elf=$1
count=${2:-12}
code_budget=${QZ_CODE_BUDGET:-163840}
ram_budget=${QZ_RAM_BUDGET:-40960}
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
read -r code data bss _ < <(arm-none-eabi-size -B -d "$elf" | awk 'NR == 2')
ram=$((data + bss))
echo "== budget (bytes)"
printf '%-5s %8d  of %8d\n' code "$code" "$code_budget" RAM "$ram" "$ram_budget"
if ((code > code_budget || ram > ram_budget)); then
  echo "image-size.sh: $(basename "$elf") is over its budget" >&2
  exit 1
fi
