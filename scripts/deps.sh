#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing, when any is:
#   deps.sh run    what building and running the simulated terminal needs (scripts/run)
#   deps.sh        everything: also what the tests, the cross-builds and wine need
# hcbook writes JSON with nlohmann-json and adjusts with Eigen; its report is
# tested in Chromium, read back with pdftotext, with a font for the Chinese.
# Safe to run again: it does nothing when all are there.
set -euo pipefail
run_pkgs=(build-essential cmake ninja-build pkg-config unifont libpng-dev libncurses-dev libshp-dev
          libunicorn-dev)
test_pkgs=(libgtest-dev libgmock-dev gcc-arm-none-eabi libnewlib-arm-none-eabi
           libstdc++-arm-none-eabi-newlib clang libclang-rt-14-dev locales
           mingw-w64 wine wine32:i386 xvfb x11-utils imagemagick
           nlohmann-json3-dev libeigen3-dev chromium poppler-utils fonts-noto-cjk)
case ${1:-all} in
  run) pkgs=("${run_pkgs[@]}") ;;
  all) pkgs=("${run_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: deps.sh [run]" >&2; exit 2 ;;
esac
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # 32-bit wine (for the Windows build's tests) comes from the i386 architecture.
  if [[ " ${missing[*]} " == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
  fi
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
[ "${1:-all}" = run ] && exit 0
# The number tests also run under a locale with a decimal comma.
if ! locale -a 2>/dev/null | grep -qix 'de_DE.utf8'; then
  echo "generating the de_DE.UTF-8 locale" >&2
  $sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi
