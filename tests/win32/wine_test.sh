#!/usr/bin/env bash
# Runs the Windows build under wine against hcsim, the terminal simulator:
# - hcdown.exe sends a file through qzdll.dll on the legacy route (no USB
#   terminal under wine: the library hands the work to VERUZA.dll beside the
#   program, over COM1, which the wine prefix maps to hcsim's pseudo-
#   terminal); hcdownall.exe sends a folder's ".dbf" files; hcup.exe fetches
#   a file back. Every file must arrive byte for byte. armbuild.exe finds no
#   ARM compiler to start.
# - The same control files are run with the Linux build of the tools against
#   the same terminal, and the tools' printed texts must be the same (line
#   ends aside; hcup prints its own folder, which is compared as "<folder>").
# - sendex.exe calls SendFileToHcEx with COM port 1: the framed protocol on
#   the serial line, the file paced at a slow line so that the progress
#   dialog stays on screen; the dialog is looked for on the X display and
#   photographed.
# - hcbook.exe, the office tool, reads the example line (and corrects it
#   from a staff calibration) and prints and writes the same as the Linux
#   hcbook.
# - On a silent line and on a noisy one (a byte every 100 ms that makes no
#   frame and no line) hcdown.exe, hcup.exe and sendex.exe end with "no
#   answer" within their documented time, and hcup.exe leaves the PC file.
# - armbuild.exe with no toolchain beside it finds the one in C:\arm and
#   gives it the documented command lines; its steps inherit no handle.
# The USB routes are not run here: wine has no USB terminal to offer.
#
#   wine_test.sh WINDOWS_BIN LINUX_BUILD [--require] [--screenshot FILE]
# Without wine (32-bit), Xvfb or ImageMagick's import it says why and exits
# with 77 (skipped), or fails with --require (CI, where scripts/deps.sh
# installs them).
set -euo pipefail
win_bin=$(cd "$1" && pwd)
linux_build=$(cd "$2" && pwd)
shift 2
require=0
screenshot=""
while [ $# -gt 0 ]; do
  case $1 in
    --require) require=1 ;;
    --screenshot) screenshot=$(realpath -m "$2"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

skip() {
  if [ "$require" -eq 1 ]; then echo "FAIL: $*" >&2; exit 1; fi
  echo "SKIP: $*"
  exit 77
}
command -v wine >/dev/null || skip "wine is not installed (scripts/deps.sh installs it)"
dpkg --print-foreign-architectures 2>/dev/null | grep -qx i386 ||
  skip "the i386 architecture is not enabled, so 32-bit wine is missing"
dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' ||
  skip "wine32:i386 is not installed: wine cannot run 32-bit programs"
command -v Xvfb >/dev/null || skip "Xvfb is not installed: no display for the dialogs"
command -v import >/dev/null && command -v xwininfo >/dev/null ||
  skip "ImageMagick's import or xwininfo is missing: the dialog cannot be looked for"
hcsim=$linux_build/platform/firmware/hcsim
[ -x "$hcsim" ] || { echo "FAIL: no hcsim in $linux_build" >&2; exit 1; }
[ -x "$linux_build/tools/hcbook" ] || { echo "FAIL: no hcbook in $linux_build" >&2; exit 1; }

tmp=$(mktemp -d /tmp/qz-wine.XXXXXX)
pids=()
export WINEPREFIX=$tmp/prefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }

# One X server and one wine prefix for the whole run (wine starts slowly).
# The server picks a free display itself and says which.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$tmp/display" ] && break; sleep 0.1; done
[ -s "$tmp/display" ] || { echo "FAIL: Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$tmp/display")"
wineboot -i >"$tmp/wineboot.log" 2>&1 || { cat "$tmp/wineboot.log"; exit 1; }
# No window manager runs on the display: wine draws the title bars itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1

# hcsim serving a serial protocol on a pseudo-terminal, which becomes COM1
# of the wine prefix (and of the Linux build through QZ_COM1). COM1 leads to
# $tmp/com1, which leads to the pseudo-terminal of the moment: wine makes its
# COM links anew whenever its server starts again (after a pause with no
# wine program running), from the serial ports of this machine unless the
# registry names the port's device, and a test must never write to the
# machine's own serial line.
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /t REG_SZ /d "$tmp/com1" /f >/dev/null 2>&1
ln -sfn "$tmp/com1" "$WINEPREFIX/dosdevices/com1"
sim_pid=""
start_sim() {  # protocol, extra options...
  local proto=$1; shift
  [ -n "$sim_pid" ] && { kill "$sim_pid"; wait "$sim_pid" 2>/dev/null || true; }
  : >"$tmp/sim.out"
  "$hcsim" --root "$tmp/flash" --bus "$tmp/bus" --pty --serial "$proto" "$@" \
    >"$tmp/sim.out" 2>>"$tmp/sim.err" &
  sim_pid=$!
  pids+=("$sim_pid")
  local tty=""
  for _ in $(seq 100); do
    tty=$(sed -n 's/^hcsim: serial //p' "$tmp/sim.out")
    [ -n "$tty" ] && break
    sleep 0.1
  done
  [ -n "$tty" ] || { echo "FAIL: hcsim gave no pseudo-terminal" >&2; cat "$tmp/sim.err" >&2; exit 1; }
  ln -sfn "$tty" "$tmp/com1"
  export QZ_COM1=$tty
}
mkdir -p "$tmp/flash" "$tmp/bus"

# The two installations: each tool beside its library and the legacy one.
mkdir -p "$tmp/win" "$tmp/lin"
cp "$win_bin"/{hcdown,hcup,hcdownall,armbuild,sendex,probe}.exe "$win_bin"/{qzdll,VERUZA}.dll "$tmp/win/"
cp "$linux_build"/tools/{hcdown,hcup,hcdownall,armbuild} "$linux_build"/qzdll/libqzdll.so \
  "$linux_build"/platform/legacy/libVERUZA.so "$tmp/lin/"

# Test data: every byte value, and sizes that do not fill a block.
head -c 3000 /dev/urandom >"$tmp/data.bin"
printf 'station 1\r\n' >"$tmp/a.dbf"
head -c 700 /dev/urandom >"$tmp/b.dbf"
head -c 1234 /dev/urandom >"$tmp/flash/FETCH.DAT"

# Runs one tool of installation $1 ("win" or "lin") in its folder; the
# printed text, CRs removed and the folder shown as "<folder>", goes to
# $tmp/out/$1.$2, and the milliseconds the tool ran to $tool_ms.
mkdir -p "$tmp/out"
ms() { date +%s%3N; }
tool_ms=0
run_tool() {
  local where=$1 tool=$2 folder text t0
  shift 2
  folder=$tmp/$where
  t0=$(ms)
  if [ "$where" = win ]; then
    text=$(cd "$folder" && timeout 120 wine "$tool.exe" "$@" 2>>"$tmp/wine.err") || true
    tool_ms=$(($(ms) - t0))
    folder=$(winepath -w "$folder" 2>/dev/null)
  else
    text=$(cd "$folder" && timeout 120 "./$tool" "$@" 2>>"$tmp/lin.err") || true
    tool_ms=$(($(ms) - t0))
  fi
  text=${text//$'\r'/}
  text=${text//"$folder"/<folder>}
  [ "$where" = win ] && text=${text//\\//}
  printf '%s\n' "$text" >"$tmp/out/$where.$tool"
}

start_sim legacy
for where in win lin; do
  rm -f "$tmp/flash/DATA.BIN" "$tmp/flash/A.DBF" "$tmp/flash/B.DBF"
  cp "$tmp/data.bin" "$tmp/$where/data.bin"
  echo "data.bin" >"$tmp/$where/dowm.ini"
  run_tool "$where" hcdown
  mv "$tmp/out/$where.hcdown" "$tmp/out/$where.hcdown-send"
  cmp -s "$tmp/data.bin" "$tmp/flash/DATA.BIN" && pass "$where: hcdown sent data.bin" ||
    fail "$where: hcdown: DATA.BIN did not arrive whole"

  mkdir -p "$tmp/$where/dowmfile" "$tmp/$where/upfile"
  cp "$tmp/a.dbf" "$tmp/b.dbf" "$tmp/$where/dowmfile/"
  run_tool "$where" hcdownall
  cmp -s "$tmp/a.dbf" "$tmp/flash/A.DBF" && cmp -s "$tmp/b.dbf" "$tmp/flash/B.DBF" &&
    pass "$where: hcdownall sent a.dbf and b.dbf" || fail "$where: hcdownall: the .dbf files did not arrive whole"

  echo "FETCH.DAT" >"$tmp/$where/up.ini"
  run_tool "$where" hcup
  cmp -s "$tmp/flash/FETCH.DAT" "$tmp/$where/upfile/FETCH.DAT" && pass "$where: hcup fetched FETCH.DAT" ||
    fail "$where: hcup: FETCH.DAT did not come back whole"
  mv "$tmp/out/$where.hcup" "$tmp/out/$where.hcup-fetch"

  : >"$tmp/$where/up.ini"
  run_tool "$where" hcup
  mv "$tmp/out/$where.hcup" "$tmp/out/$where.hcup-empty"
done
# armbuild without the ARM toolchain beside it: the compiler cannot be
# started, and the old control file is gone.
for where in win lin; do
  echo "old.hex" >"$tmp/$where/dowm.ini"
  echo "int htmain(void) { return 0; }" >"$tmp/$where/hello.c"
  run_tool "$where" armbuild hello.c Include Lib
  [ ! -e "$tmp/$where/dowm.ini" ] && grep -q 'compile1 error!' "$tmp/out/$where.armbuild" &&
    pass "$where: armbuild reports the missing compiler" ||
    fail "$where: armbuild without a compiler: $(cat "$tmp/out/$where.armbuild")"
  echo "data.bin" >"$tmp/$where/dowm.ini"
done

# A COM port that leads nowhere: the legacy library cannot open it (-2).
ln -sfn /nonexistent "$tmp/com1"
export QZ_COM1=/nonexistent
for where in win lin; do
  run_tool "$where" hcdown
  mv "$tmp/out/$where.hcdown" "$tmp/out/$where.hcdown-noport"
done
grep -q 'Result -2' "$tmp/out/win.hcdown-noport" && pass "win: hcdown reports a missing port" ||
  fail "win: hcdown on a missing port: $(cat "$tmp/out/win.hcdown-noport")"
for t in hcdown-send hcdown-noport hcdownall hcup-fetch hcup-empty armbuild; do
  if cmp -s "$tmp/out/win.$t" "$tmp/out/lin.$t"; then
    pass "$t prints the same texts under wine as on Linux"
  else
    fail "$t prints other texts under wine than on Linux:"
    diff "$tmp/out/lin.$t" "$tmp/out/win.$t" || true
  fi
done

# The framed protocol on COM1, at about 9600 baud (960 bytes a second), so
# that the progress dialog of the 6000-byte send stays up for a few seconds.
start_sim framed --serial-rate 960
mkdir -p "$WINEPREFIX/drive_c/DATA/LINE01"
ex=$WINEPREFIX/drive_c/DATA/LINE01/STATION0001.DBF
head -c 6000 /dev/urandom >"$ex"
(cd "$tmp/win" && exec timeout 120 wine sendex.exe 1 'C:\DATA\LINE01\STATION0001.DBF' /FLASH/EX.BIN \
  >"$tmp/out/sendex" 2>>"$tmp/wine.err") &
send_pid=$!
pids+=("$send_pid")
dialog=""
for _ in $(seq 200); do
  dialog=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "DownLoad (PC->HC)".*/\1/p' | head -1)
  [ -n "$dialog" ] && break
  sleep 0.1
done
if [ -n "$dialog" ]; then
  pass "the progress dialog \"DownLoad (PC->HC)\" is on the display"
  sleep 2  # let the bar move
  if [ -n "$screenshot" ]; then
    import -window "$dialog" "$screenshot" && pass "screenshot in $screenshot" ||
      fail "no screenshot of the dialog"
  fi
else
  fail "no progress dialog appeared on the display"
fi
wait "$send_pid" || true
grep -q '^SendFileToHcEx 0' "$tmp/out/sendex" || fail "sendex: $(cat "$tmp/out/sendex")"
cmp -s "$ex" "$tmp/flash/EX.BIN" && pass "SendFileToHcEx sent STATION0001.DBF on the framed serial route" ||
  fail "SendFileToHcEx: EX.BIN did not arrive whole"

# hcbook.exe on the example line: the same texts, exit statuses and files as
# the Linux hcbook (line ends of the printed texts aside).
top=$(cd "$(dirname "$0")/../.." && pwd)
book=$tmp/book
mkdir -p "$book/win" "$book/lin"
cp "$top"/docs/line/{line01go.szd,line01bk.szd,bm0201.ud} "$book/"
printf 'name,height\nbm01,100.0000\nbm02,102.0800\n' >"$book/benchmarks.csv"
printf 'staff,f_um_per_m,alpha_1e-6_per_C,t0_C\n11,+38.0,0.90,20.0\n22,+26.0,1.30,18.5\n' >"$book/staffs.csv"
book_runs=(
  "verify line01go.szd line01bk.szd bm0201.ud nothere.szd benchmarks.csv"
  "show line01go.szd line01bk.szd bm0201.ud"
  "line line01go.szd line01bk.szd"
  "correct --calibration staffs.csv --known benchmarks.csv line01go.szd line01bk.szd"
  "correct --json --calibration staffs.csv --known benchmarks.csv line01go.szd line01bk.szd"
  "line --calibration staffs.csv --known benchmarks.csv line01go.szd line01bk.szd"
  "accuracy --known benchmarks.csv line01go.szd line01bk.szd"
  "adjust --known benchmarks.csv line01go.szd line01bk.szd"
  "export --json line01go.szd line01bk.szd bm0201.ud"
  "export --csv -o OUT line01go.szd line01bk.szd bm0201.ud"
  "report -o OUT/report.html --known benchmarks.csv --calibration staffs.csv line01go.szd line01bk.szd bm0201.ud"
)
for k in "${!book_runs[@]}"; do
  for where in win lin; do
    args=${book_runs[$k]//OUT/$where}
    rc=0
    if [ "$where" = win ]; then
      (cd "$book" && timeout 120 wine "$win_bin/hcbook.exe" $args) >"$book/$where.$k" 2>&1 || rc=$?
      sed -i 's/\r$//' "$book/$where.$k"
    else
      (cd "$book" && "$linux_build/tools/hcbook" $args) >"$book/$where.$k" 2>&1 || rc=$?
    fi
    echo "exit $rc" >>"$book/$where.$k"
  done
  sed -i 's#\bwin/#lin/#g' "$book/win.$k"
  if cmp -s "$book/win.$k" "$book/lin.$k"; then
    pass "hcbook ${book_runs[$k]%% *}: the same under wine as on Linux"
  else
    fail "hcbook ${book_runs[$k]}: other output under wine than on Linux:"
    diff "$book/lin.$k" "$book/win.$k" | head -20 || true
  fi
done
for f in stations.csv events.csv marks.csv iangles.csv report.html; do
  if [ -s "$book/lin/$f" ] && cmp -s "$book/win/$f" "$book/lin/$f"; then
    pass "hcbook.exe wrote $f as the Linux hcbook does"
  else
    fail "hcbook.exe wrote another $f than the Linux hcbook"
    diff "$book/lin/$f" "$book/win/$f" | head -10 || true
  fi
done

# Lines that never answer. The times are those the library documents: the
# legacy route wants each answer line within 5 s of its request, plus the
# request's bytes at 480 a second; the framed route each answer within 5 s
# of its question, the first asked 600 ms after the call. A result must not
# come before its time, nor more than a margin for starting wine after it
# (a program that starts when no other wine program runs waits seconds for
# wine's own services; sendex.exe's dialog also waits for wine's desktop
# process, which has been seen to take 5.7 s more: it gets 12 s). What this
# checks is that a silent or noisy line never holds a Windows program past
# its time.
within() {  # what, documented ms, ms taken[, margin ms]
  local margin=${4:-8000}
  if [ "$3" -ge "$2" ] && [ "$3" -le $(($2 + margin)) ]; then pass "$1 after $3 ms (due at $2)"
  else fail "$1 after $3 ms, due at $2 ms"; fi
}
for line in silent noise; do
  start_sim "$line" --noise-ms 100
  run_tool win hcdown
  grep -q 'Result -1' "$tmp/out/win.hcdown" || fail "$line line: hcdown: $(cat "$tmp/out/win.hcdown")"
  within "$line line: hcdown.exe ends with Result -1" $((5000 + (3000 + 25) * 1000 / 480)) "$tool_ms"
  echo "FETCH.DAT" >"$tmp/win/up.ini"
  printf 'the old copy' >"$tmp/win/upfile/FETCH.DAT"
  run_tool win hcup
  grep -q 'result:-1' "$tmp/out/win.hcup" || fail "$line line: hcup: $(cat "$tmp/out/win.hcup")"
  within "$line line: hcup.exe ends with result:-1" $((5000 + 21 * 1000 / 480)) "$tool_ms"
  [ "$(cat "$tmp/win/upfile/FETCH.DAT")" = "the old copy" ] && [ ! -e "$tmp/win/upfile/FETCH.DAT.qzpart" ] &&
    pass "$line line: the failed fetch left the PC file as it was" ||
    fail "$line line: the failed fetch changed the PC file"
  t0=$(ms)
  (cd "$tmp/win" && timeout 120 wine sendex.exe 1 'C:\DATA\LINE01\STATION0001.DBF' /FLASH/EX2.BIN \
    >"$tmp/out/sendex-$line" 2>>"$tmp/wine.err") || true
  took=$(($(ms) - t0))
  grep -q '^SendFileToHcEx 3' "$tmp/out/sendex-$line" || fail "$line line: sendex: $(cat "$tmp/out/sendex-$line")"
  within "$line line: SendFileToHcEx ends with 3" 5600 "$took" 12000
done

# A GBK name whose second byte is 0x5C (乗 is 0x81 0x5C) is not cut there.
printf 'C:\\nowhere\\\x81\x5c.hex\n' >"$tmp/win/dowm.ini"
(cd "$tmp/win" && timeout 120 wine hcdown.exe 1 >"$tmp/out/hcdown-gbk" 2>>"$tmp/wine.err") || true
grep -qF "$(printf 'filename \x81\x5c.hex')" "$tmp/out/hcdown-gbk" &&
  pass "hcdown.exe shows a GBK file name whole" || fail "hcdown.exe cut a GBK name: $(cat "$tmp/out/hcdown-gbk")"

# armbuild.exe: with no toolchain beside it and no QZ_ARM_ROOT, the one in
# C:\arm (here: stand-ins that write down their command lines).
arm=$WINEPREFIX/drive_c/arm
mkdir -p "$arm/arm" "$WINEPREFIX/drive_c/P"
for t in armcc armlink fromelf; do cp "$win_bin/probe.exe" "$arm/arm/$t.exe"; done
echo 'int htmain(void) { return 0; }' >"$WINEPREFIX/drive_c/P/main.c"
: >"$tmp/probe.log"
(cd "$tmp/win" && QZ_PROBE_LOG=$(winepath -w "$tmp/probe.log" 2>/dev/null) env -u QZ_ARM_ROOT \
  timeout 120 wine armbuild.exe 'C:\P\main.c' 'C:\arm\Include' 'C:\arm\Lib' >"$tmp/out/armbuild-c" 2>>"$tmp/wine.err") || true
cat >"$tmp/probe.want" <<'LINES'
C:\arm\arm\armcc.exe -O2 -Ec -J C:\arm\Include -c C:\P\main.c -o C:\P\main.L
C:\arm\arm\armlink.exe  -libpath C:\arm\Lib -o C:\P\main.a  -entry 0x81064000 -ro-base 0x81064000 -first deve.o(QZDEVE)  -nodebug C:\P\main.L C:\arm\Lib\qzlib.lib(deve.o)
C:\arm\arm\fromelf.exe C:\P\main.a -c -o C:\P\main.hex -bin
LINES
if cmp -s "$tmp/probe.want" "$tmp/probe.log" && [ "$(cat "$tmp/win/dowm.ini")" = 'C:\P\main.hex' ]; then
  pass "armbuild.exe runs the toolchain in C:\\arm with the documented command lines"
else
  fail "armbuild.exe and the toolchain in C:\\arm: $(cat "$tmp/out/armbuild-c")"
  diff "$tmp/probe.want" "$tmp/probe.log" || true
fi
inherit=$(cd "$tmp/win" && timeout 60 wine probe.exe inherit 2>>"$tmp/wine.err" | tr -d '\r') || true
[ "$inherit" = "not inherited" ] && pass "a build step inherits no handle" ||
  fail "a build step and the handles of its parent: $inherit"

if [ "$failures" -ne 0 ]; then
  echo "wine errors:"; tail -20 "$tmp/wine.err" || true
  echo "hcsim errors:"; tail -20 "$tmp/sim.err" || true
  exit 1
fi
echo "wine tests passed"
