#!/usr/bin/env bash
# Tries the Windows setup program as a technician's laptop that never had
# the tool: a new Wine prefix (PREFIX), no DLL path of the build machine.
# Installs silently for the user alone (/S /CurrentUser), checks the
# programs, the Start-menu entries and the entry in Windows's list of
# programs, starts each installed program (the window's picture into SHOT
# where set), uninstalls silently and checks that the installed files are
# gone and the journal, the settings and a bus file of the technician's own
# are kept; then again with /PURGE, which takes the journal and settings too.
#
#   scripts/test-windows-setup.sh SETUP VERSION PREFIX
set -euo pipefail
setup=$1
version=$2
export WINEPREFIX=$3 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
unset WINEPATH
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\zor-tool'
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
value() { wine reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -nE "s/^ *$1 +REG_[A-Z_]+ +(.*)$/\1/p"; }
folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }

wineboot -i >/dev/null 2>&1
wineserver -w
wine "$setup" /S /CurrentUser
wineserver -w
[ "$(value DisplayVersion)" = "$version" ] || fail "the list of programs shows no $version: $(value DisplayVersion)"
[ "$(value DisplayName)" = "ZOR Tool" ] || fail "the list of programs names no ZOR Tool"
at=$(value InstallLocation)
[ -n "$at" ] || fail "no install location"
dir=$(winepath -u "$at")
case "$at" in
  *Programs*) ;;
  *) fail "installed for all users without being asked to: $at" ;;
esac
for f in zor-tool.exe zor-cli.exe zor-sim.exe uninstall.exe Qt6Core.dll platforms/qwindows.dll \
  translations/qtbase_ru.qm qt.conf libpq.dll; do
  [ -e "$dir/$f" ] || fail "not installed: $f"
done
menu="$(folder APPDATA)/Microsoft/Windows/Start Menu/Programs/ZOR Tool"
[ -e "$menu/ZOR Tool.lnk" ] && [ -e "$menu/ZOR Tool — демонстрационная шина.lnk" ] \
  || fail "the Start menu lacks the tool or its demo bus: $(ls "$menu" 2>&1)"

# The installed programs start with nothing but what was installed.
wine "$dir/zor-tool.exe" --version | grep -q "Tool $version" || fail "zor-tool.exe --version"
wine "$dir/zor-cli.exe" --version | grep -q "^zor-cli $version" || fail "zor-cli.exe --version"
wine "$dir/zor-sim.exe" --help >/dev/null 2>&1 || fail "zor-sim.exe --help"
# The window on its demo bus, as the Start menu's entry starts it: Qt's
# platform plugin found beside it (a program without it stops at once).
log=$(mktemp)
xvfb-run -a -s "-screen 0 1366x768x24" sh -c "wine \"$dir/zor-tool.exe\" --demo & sleep 12; \
  import -window root \"${SHOT:-/dev/null}\" 2>/dev/null; kill -0 \$! && echo up; wineserver -k" >"$log" 2>&1 || true
grep -qx "up" "$log" || { cat "$log" >&2; fail "the installed zor-tool.exe --demo did not stay up"; }

# What the technician keeps stays when the tool goes, unless asked.
data="$(folder LOCALAPPDATA)/zor-tool"
settings="$(folder APPDATA)/zor-tool"
mkdir -p "$data" "$settings"
echo journal >"$data/journal.sqlite"
echo settings >"$settings/zor-tool.conf"
echo "# a bus of the technician's own" >"$dir/buses/Котельная.bus"
wine "$dir/uninstall.exe" /S /CurrentUser
wineserver -w
[ ! -e "$dir/zor-tool.exe" ] || fail "the uninstaller left the programs"
[ ! -e "$dir/platforms" ] && [ ! -e "$dir/buses/demo.bus" ] && [ ! -e "$dir/uninstall.exe" ] \
  || fail "the uninstaller left installed files: $(cd "$dir" && find . | head)"
[ -s "$dir/buses/Котельная.bus" ] || fail "the uninstaller took a bus the technician saved beside the examples"
[ -z "$(value DisplayName)" ] || fail "the uninstaller left the entry in the list of programs"
[ ! -e "$menu" ] || fail "the uninstaller left the Start-menu entries"
[ -s "$data/journal.sqlite" ] && [ -s "$settings/zor-tool.conf" ] || fail "the uninstaller took the journal unasked"

wine "$setup" /S /CurrentUser
wineserver -w
wine "$(winepath -u "$(value InstallLocation)")/uninstall.exe" /S /CurrentUser /PURGE
wineserver -w
[ ! -e "$data" ] && [ ! -e "$settings" ] || fail "the uninstaller kept the journal or the settings when given /PURGE"
echo "installed, started and uninstalled: $version"
