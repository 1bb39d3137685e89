#!/usr/bin/env bash
# Checks the export tables of the Windows build: qzdll.dll exports exactly
# both families, TestDll, the raw port functions and g_PortConfig, and the
# legacy stand-in VERUZA.dll its seven functions, all under their plain
# names (no "_" before, no "@N" after), and every function is a standard-call
# one (its symbol carries the "@N" of its argument bytes). No program or
# DLL imports the common controls: loading them attaches the process to the
# desktop, which under wine can hold a console tool for seconds before its
# first byte (the progress bar loads them when it is made).
#   check-exports.sh BIN_DIR
set -euo pipefail
bin=$1
objdump=i686-w64-mingw32-objdump
nm=i686-w64-mingw32-nm

qzdll=(OpenPort ClosePort ReadPort WritePort SearchCom
       SendFileToHHU GetFileFromHHU GetHHUFileList DeleteFileInHHU GetHHUSINo GetHHURTC SetHHURTC
       ToHc ToPc GetList DelFile GetId GetTime SetTime MkDir RmDir
       SendFileToHc SendFileToPc SendFileToHcEx GetDateTime SetDateTime GetHcDir DelHcFile GetHcNum
       DelHcDir CreateHcDir TestDll)
veruza=(SendFileToHc SendFileToPc SetDateTime GetDateTime GetHcNum GetHcDir DelHcFile)

# Names in the export table, one a line, sorted.
exports() {
  "$objdump" -p "$1" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p' | sort
}

failed=0
check() {  # DLL, data exports, function exports...
  local dll=$1 data=$2; shift 2
  local want got
  want=$(printf '%s\n' "$@" $data | sort)
  got=$(exports "$bin/$dll")
  if [ "$want" != "$got" ]; then
    echo "FAIL: $dll exports differ (< wanted, > found):"
    diff <(echo "$want") <(echo "$got") | grep '^[<>]' || true
    failed=1
  fi
  local symbols
  symbols=$("$nm" "$bin/$dll")
  for f in "$@"; do
    if ! grep -Eq " T _${f}@[0-9]+\$" <<<"$symbols"; then
      echo "FAIL: $dll: $f is not a standard-call function"
      failed=1
    fi
  done
}

check qzdll.dll g_PortConfig "${qzdll[@]}"
check VERUZA.dll "" "${veruza[@]}"
for f in "$bin"/*.dll "$bin"/*.exe; do
  if grep -iq 'DLL Name: comctl32' <<<"$("$objdump" -p "$f")"; then
    echo "FAIL: $(basename "$f") imports the common controls"
    failed=1
  fi
done
if [ "$failed" -ne 0 ]; then exit 1; fi
echo "exports: qzdll.dll ${#qzdll[@]} functions and g_PortConfig, VERUZA.dll ${#veruza[@]} functions, undecorated, standard call"
