#!/usr/bin/env bash
# The field book from build to screen: armbuild links the field book's ARM7
# libraries into an image (a module of its own plus the libraries, named by a
# member each so that the linker searches them), hcdown sends the image
# through the real PC library over the simulated USB bus to hcsim, and
# hcsim's run request starts it on the emulated terminal, which draws the
# title screen.
#   fieldbook_download_run.sh ARMBUILD HCDOWN QZDLL HCSIM ARM_BUILD_DIR WORK
set -euo pipefail
armbuild=$1 hcdown=$2 qzdll=$3 hcsim=$4 arm=$5 work=$6
rm -rf "$work" && mkdir -p "$work/flash" "$work/pc" "$work/app"
cd "$work"
# The bus's socket names are long: the bus lies where its paths stay short.
bus=$(mktemp -d /tmp/qzbus.XXXXXX)
cp "$hcdown" pc/hcdown && cp "$qzdll" pc/libqzdll.so

printf '/* The field book: every module comes from its libraries. */\n' > app/fbook.c
(cd app && "$armbuild" fbook.c "$(dirname "$armbuild")/arm/Include" \
  "$(dirname "$armbuild")/arm/Lib" \
  "$arm/fieldbook/libfieldbook_app.a(htmain.cpp.obj)" \
  "$arm/fieldbook/libfieldbook_time.a(leveltime.cpp.obj)" \
  "$arm/fieldbook/libfieldbook_util.a(utils.cpp.obj)" \
  "$arm/fieldbook/libfieldbook_codec.a(codec.cpp.obj)" \
  "$arm/fieldbook/core/libqz_levelcore.a(leveling.cpp.obj)" \
  "$arm/toolkit/libtoolkit.a(armiobase.cpp.obj)" \
  "$arm/toolkit/libtoolkit_text.a(numtext.cpp.obj)" > armbuild.txt)
[ "$(cat app/dowm.ini)" = fbook.hex ] || { echo "armbuild:"; cat app/armbuild.txt; exit 1; }
[ -s app/fbook.hex ] || { echo "armbuild made no image"; exit 1; }

"$hcsim" --root flash --bus "$bus" --clock "2026-12-11 09:00:00" --run /FLASH/FBOOK.HEX \
  > hcsim.txt 2> hcsim.err &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; rm -rf "$bus"' EXIT
wait_for() {  # wait_for TEXT: until hcsim.txt holds TEXT (20 s at most)
  for _ in $(seq 200); do
    grep -q -- "$1" hcsim.txt && return 0
    sleep 0.1
  done
  echo "no '$1' from hcsim:"; cat hcsim.txt hcsim.err; exit 1
}
wait_for "runs when it arrives"
(cd app && QZ_USB_BUS="$bus" ../pc/hcdown 1 > ../hcdown.txt)
grep -q 'Result 0$' hcdown.txt || { echo "hcdown:"; cat hcdown.txt; exit 1; }
cmp app/fbook.hex flash/FBOOK.HEX
wait_for "the key script has no more keys"
kill -INT "$pid"
wait "$pid"
trap - EXIT
rm -rf "$bus"
# The first key wait shows the title screen with the terminal's date.
sed -n '/^-- key wait 1$/,/^-- key wait 2$/p' hcsim.txt > first.txt
for text in "水准测量记簿软件" "国标二等半分划" "日期:2026-12-11"; do
  grep -q -- "$text" first.txt || { echo "no '$text' on the first screen:"; cat hcsim.txt; exit 1; }
done
echo "the field book built with armbuild, sent with hcdown, ran on hcsim"
