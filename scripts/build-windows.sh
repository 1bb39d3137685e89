#!/usr/bin/env bash
# Cross-builds the PC side for 32-bit Windows with mingw-w64:
#   scripts/build-windows.sh [DIR]   (default build-win)
# leaves qzdll.dll, VERUZA.dll (the legacy stand-in), hcdown.exe, hcup.exe,
# hcdownall.exe, armbuild.exe, hcbook.exe and the test programs sendex.exe and
# probe.exe in DIR/bin.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
source "$top/scripts/cmake-generator.sh"
dir=${1:-build-win}
case $dir in /*) ;; *) dir=$top/$dir ;; esac
cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/i686-w64-mingw32.cmake" >/dev/null
cmake --build "$dir" -j"$(nproc)" >/dev/null
ls "$dir"/bin/{qzdll,VERUZA}.dll "$dir"/bin/{hcdown,hcup,hcdownall,armbuild,hcbook,sendex,probe}.exe >/dev/null
