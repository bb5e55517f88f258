#!/usr/bin/env bash
# Cross-builds every Qt-free layer, zor-cli.exe, zor-sim.exe and their unit
# tests for Windows (mingw-w64, cmake/mingw-w64-x86_64.cmake; SQLite and
# libpq from scripts/build-deps-windows.sh, built once) into build-win/ (or
# BUILD_DIR) and runs them under Wine, the programs finding the DLLs they
# share through WINEPATH:
# - the unit tests through ctest, one test a binary;
# - zor-cli.exe --version and --help;
# - zor-sim.exe --tcp answering the Linux zor-cli's search, and zor-cli.exe
#   searching and reading the Linux zor-sim behind Modbus TCP (loopback);
# - zor-cli.exe keeping its journal in the Wine user's folders (a backup and
#   a restore recorded, then listed);
# - zor-cli.exe searching the Linux zor-sim (SIM) on a COM port that Wine
#   maps to its pseudo-terminal, the search and read cycle of the Windows
#   serial backend there, and the loss of that port when zor-sim stops.
# What cannot run here is said in a "skipped: " line; a failure exits
# non-zero. Each part's time is printed after it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-win}
SIM=${SIM:-build/apps/zor-sim/zor-sim}
CLI=${CLI:-build/apps/zor-cli/zor-cli}
PORT=COM9
CLI_PORT=COM8
WINDOW_PORT=COM7
TIMEFORMAT="   (%1R s)"

if ! command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
  echo "skipped: no mingw-w64 compiler (x86_64-w64-mingw32-g++-posix); run scripts/setup.sh"
  exit 0
fi
echo "-- the Windows dependencies and Qt (built once; Qt the first time about 2,100 CPU-seconds)"
time {
  scripts/build-deps-windows.sh >/dev/null
  qt=$(scripts/build-qt-windows.sh | tail -n 1)
}
echo "-- the build"
# Optimized as the Linux build is, without debug information: the setup
# program strips it anyway, and it is about a third of mingw's compiling.
time BUILD_DIR=$BUILD_DIR BUILD_TYPE=Release BUILD_TARGETS="unit_tests test_wine_bus test_wine_window zor-cli zor-sim zor-tool" \
  scripts/build.sh -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DZOR_WERROR=ON -DZOR_UNITY=ON \
  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake

if ! command -v wine >/dev/null; then
  echo "skipped: no wine in PATH; the Windows tests were built but not run"
  exit 0
fi
# A prefix of the build's own, made once (its first start takes a while);
# no Mono or Gecko: nothing here needs them.
export WINEPREFIX="$PWD/$BUILD_DIR/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
WINEPATH=$(cat "$BUILD_DIR/wine-path")
export WINEPATH
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "-- Wine's prefix (once)"
  time {
    wineboot -i >/dev/null 2>&1
    # Wine has none of Windows's faces: the window's are drawn in the
    # Linux faces of the same widths, so that its pictures show what a
    # technician sees.
    scripts/wine-fonts.sh
    wineserver -w
  }
fi
# One Wine server for every step after this, its services started by one
# program first: starting them is most of a short program's time under
# Wine, and programs started together as the first ones can hang for good
# (ctest's fixture wine_start does the same).
wineserver -p 60 2>/dev/null || true
wine cmd /c exit

echo "-- the unit tests"
time ctest --test-dir "$BUILD_DIR" --output-on-failure --timeout 120 -j "$(nproc)"

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "$PORT" "$CLI_PORT" "$WINDOW_PORT"; do
    wine reg delete 'HKLM\Software\Wine\Ports' /v "$p" /f >/dev/null 2>&1 || true
  done
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
cli_exe=$BUILD_DIR/apps/zor-cli/zor-cli.exe
sim_exe=$BUILD_DIR/apps/zor-sim/zor-sim.exe
fail() {
  echo "FAILED: $1" >&2
  shift
  for f in "$@"; do cat "$f" >&2; done
  exit 1
}
# The first line a program writes to the file (without Windows's line end),
# waited for up to 10 s.
first_line() {
  for _ in $(seq 100); do
    [ -s "$1" ] && break
    sleep 0.1
  done
  head -n 1 "$1" | tr -d '\r'
}
# Detectors a search listed (lines of a model name).
found() { grep -c '^[0-9].*ZOR-1[0-3]' "$1" || true; }

# The setup program is made and tried in a Wine prefix of its own,
# alongside the steps below: it mostly waits on a new Wine prefix and the
# installed window starting up. Its outcome is told at the end.
(
  deps=$(scripts/build-deps-windows.sh | tail -n 1)
  BUILD_DIR=$BUILD_DIR QT_WIN=$qt DEPS_WIN=$deps scripts/package-windows.sh >"$work/package" 2>&1 \
    || { echo "scripts/package-windows.sh" >"$work/setup.failed"; exit 1; }
  setup=$(grep -- '-setup\.exe$' "$work/package")
  version=$(sed -nE 's/^project\(zor_tool VERSION ([0-9.]+).*/\1/p' CMakeLists.txt)
  scripts/test-windows-setup.sh "$setup" "$version" "$work/fresh" >"$work/setup" 2>&1 \
    || { echo "the setup program: installed silently for the user alone into a new Wine prefix, started, uninstalled" \
      >"$work/setup.failed"; exit 1; }
) &
setup_lane=$!
pids+=("$setup_lane")

echo "-- zor-cli.exe --version and --help"
time {
  wine "$cli_exe" --version >"$work/version" 2>&1 || fail "zor-cli.exe --version" "$work/version"
  grep -q '^zor-cli [0-9]' "$work/version" || fail "zor-cli.exe --version" "$work/version"
  wine "$cli_exe" --help >"$work/help" 2>&1 || fail "zor-cli.exe --help" "$work/help"
  grep -q 'COM3' "$work/help" || fail "zor-cli.exe --help" "$work/help"
}

if [ ! -x "$SIM" ] || [ ! -x "$CLI" ]; then
  echo "skipped: the buses under Wine need the Linux zor-sim and zor-cli ($SIM, $CLI); build the Linux tree first"
  exit 0
fi

echo "-- zor-sim.exe --tcp searched by the Linux zor-cli"
time {
  wine "$sim_exe" --tcp 0 </dev/null >"$work/simw.out" 2>"$work/simw.err" &
  pids+=($!)
  name=$(first_line "$work/simw.out")
  [ -n "$name" ] || fail "zor-sim.exe did not start" "$work/simw.err"
  "$CLI" scan --port "$name" --from 1 --to 5 --fast >"$work/scan" 2>&1 || fail "zor-cli scan $name" "$work/scan"
  [ "$(found "$work/scan")" -eq 4 ] || fail "zor-cli scan $name: not the demo bus's 4 detectors" "$work/scan"
  kill "${pids[-1]}" 2>/dev/null || true
}

echo "-- zor-cli.exe on the Linux zor-sim behind Modbus TCP, and its journal"
time {
  "$SIM" --modbus-tcp 0 </dev/null >"$work/siml.out" 2>&1 &
  pids+=($!)
  name=$(first_line "$work/siml.out")
  [ -n "$name" ] || fail "zor-sim --modbus-tcp did not start" "$work/siml.out"
  wine "$cli_exe" scan --port "$name" --from 1 --to 5 --fast >"$work/scan" 2>&1 || fail "zor-cli.exe scan $name" "$work/scan"
  [ "$(found "$work/scan")" -eq 4 ] || fail "zor-cli.exe scan $name: not the demo bus's 4 detectors" "$work/scan"
  wine "$cli_exe" read -a 3 --port "$name" >"$work/read" 2>&1 || fail "zor-cli.exe read" "$work/read"
  grep -q '^serial *09500103' "$work/read" || fail "zor-cli.exe read: not detector 3" "$work/read"
  # The journal where the window keeps it, in the Wine user's
  # %LOCALAPPDATA%; the technician's name is Cyrillic on the command line.
  journal=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% | tr -d '\r')")/zor-tool/journal.sqlite
  rm -f "$journal"
  config=$(winepath -w "$work/zor12.json")
  wine "$cli_exe" backup -a 3 --port "$name" "$config" >"$work/backup" 2>&1 || fail "zor-cli.exe backup" "$work/backup"
  wine "$cli_exe" restore -a 3 --port "$name" --yes --technician "Петров П.П." "$config" >"$work/restore" 2>&1 \
    || fail "zor-cli.exe restore" "$work/restore"
  [ -s "$journal" ] || fail "zor-cli.exe kept no journal at $journal" "$work/restore"
  wine "$cli_exe" journal --serial 9500103 >"$work/journal" 2>&1 || fail "zor-cli.exe journal" "$work/journal"
  grep -q 'Петров П.П.' "$work/journal" || fail "zor-cli.exe journal: the restore is not listed" "$work/journal"
  kill "${pids[-1]}" 2>/dev/null || true
}

echo "-- COM ports mapped to the Linux zor-sim's pseudo-terminals"
# Two buses, one a port: Wine sets no line settings on a pseudo-terminal
# that a program before had set (see tests/wine/WineBusTest.cpp), so each
# is opened by one program only: COM8 by zor-cli.exe, COM9 by the bus test.
"$SIM" </dev/null >"$work/cli-sim.out" 2>"$work/cli-sim.err" &
pids+=($!)
"$SIM" </dev/null >"$work/window-sim.out" 2>"$work/window-sim.err" &
pids+=($!)
"$SIM" </dev/null >"$work/sim.out" 2>"$work/sim.err" &
sim_pid=$!
pids+=("$sim_pid")
cli_pty=$(first_line "$work/cli-sim.out")
window_pty=$(first_line "$work/window-sim.out")
pty=$(first_line "$work/sim.out")
[ -n "$cli_pty" ] && [ -n "$window_pty" ] && [ -n "$pty" ] \
  || fail "zor-sim did not start" "$work/cli-sim.err" "$work/window-sim.err" "$work/sim.err"
# Wine reads its port map when its server starts: map the ports, then start
# the server anew.
wine reg add 'HKLM\Software\Wine\Ports' /v "$CLI_PORT" /d "$cli_pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v "$PORT" /d "$pty" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v "$WINDOW_PORT" /d "$window_pty" /f >/dev/null 2>&1
wineserver -k 2>/dev/null || true
wineserver -w
wineserver -p 60 2>/dev/null || true
wine reg query 'HKLM\Software\Wine\Ports' /v "$PORT" >/dev/null 2>&1
if [ "$(readlink "$WINEPREFIX/dosdevices/${PORT,,}" 2>/dev/null)" != "$pty" ]; then
  echo "skipped: this Wine does not map $PORT to a pseudo-terminal (HKLM\\Software\\Wine\\Ports)"
  exit 0
fi
time {
  wine "$cli_exe" scan --port "$CLI_PORT" --from 1 --to 4 --fast >"$work/scan" 2>&1 || fail "zor-cli.exe scan $CLI_PORT" "$work/scan"
  [ "$(found "$work/scan")" -eq 4 ] || fail "zor-cli.exe scan $CLI_PORT: not the demo bus's 4 detectors" "$work/scan"
}

# Qt's minimal platform with Windows's own font database: under Wine on a
# display without a window manager the Windows platform's modal windows
# hang the test, and the offscreen platform has no fonts on Windows. The
# certificate is read back as text: its heading, the detector and who did
# the work, in Cyrillic, drawn in fonts Windows has and embedded.
echo "-- the window (minimal platform): the demo bus, its journal and a certificate; zor-sim's bus on $WINDOW_PORT"
time {
  pdf=$work/certificate.pdf
  ZOR_WINE_PORT=$WINDOW_PORT ZOR_WINE_PDF="$(winepath -w "$pdf")" \
    wine "$BUILD_DIR/test_wine_window.exe" -platform minimal:enable_fonts >"$work/window" 2>&1 \
    || fail "the window under Wine" "$work/window"
  grep -q "PASSED.* 2 tests" "$work/window" || fail "the window under Wine: not every test ran" "$work/window"
  pdfinfo "$pdf" >"$work/certificate.txt" 2>&1 || fail "the certificate is no PDF" "$work/certificate.txt"
  grep -qE "^Pages: +1$" "$work/certificate.txt" || fail "the certificate is not one page" "$work/certificate.txt"
  pdftotext -layout "$pdf" "$work/certificate.txt"
  for words in "Протокол обслуживания газоанализатора" "Заводской номер +07000456" "Выполнил: Иванов И.И."; do
    grep -qE "$words" "$work/certificate.txt" || fail "the certificate lacks \"$words\"" "$work/certificate.txt"
  done
}

# The bus test asks for the hang-up by making this file; zor-sim is stopped
# then, which closes the pseudo-terminal's far end.
(
  while [ ! -e "$work/hangup" ] && kill -0 "$sim_pid" 2>/dev/null; do sleep 0.05; done
  kill "$sim_pid" 2>/dev/null || true
) &
pids+=($!)
time ZOR_WINE_PORT=$PORT ZOR_WINE_HANGUP="$(winepath -w "$work/hangup")" wine "$BUILD_DIR/test_wine_bus.exe"

echo "-- the setup program (made and tried alongside the steps above)"
time {
  wait "$setup_lane" || fail "$(cat "$work/setup.failed" 2>/dev/null || echo "the setup program")" \
    "$work/package" "$work/setup"
}
