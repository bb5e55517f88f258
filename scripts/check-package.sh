#!/usr/bin/env bash
# Builds the Debian package (scripts/package.sh), unpacks it into a scratch
# root and runs each program's --version and --help from there, checks that
# the menu entry, icon, manual pages, bus files and udev rules are in it and
# that it depends on the package of every font the windows name, and runs
# lintian over it: any error or warning fails. With ZOR_BARE_ROOT=1 it then
# installs it into a bare Debian root and starts the tool there
# (scripts/check-package-bare.sh; minutes, and the Debian mirror).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(scripts/package.sh)
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"

for program in zor-tool zor-sim zor-cli; do
  "$root/usr/bin/$program" --version | grep -q "1\.4\.1" || { echo "$program --version: no version" >&2; exit 1; }
  "$root/usr/bin/$program" --help >/dev/null
  [ -s "$root/usr/share/man/man1/$program.1.gz" ] || { echo "no manual page of $program" >&2; exit 1; }
done
for file in applications/zor-tool.desktop icons/hicolor/scalable/apps/zor-tool.svg \
            icons/hicolor/48x48/apps/zor-tool.png zor-tool/buses/demo.bus \
            doc/zor-tool/copyright doc/zor-tool/changelog.gz zor-tool/sql/company/001.sql doc/zor-tool/company-journal.md; do
  [ -s "$root/usr/share/$file" ] || { echo "missing /usr/share/$file" >&2; exit 1; }
done
[ -s "$root/usr/lib/udev/rules.d/60-zor-tool-serial.rules" ] || { echo "missing the udev rules" >&2; exit 1; }

# A font the window asks for and the system lacks is replaced by one of
# other widths, and captions come out cut: the package of each family named
# in the sources (as this machine has it) must be a dependency.
depends=$(dpkg-deb -f "$deb" Depends)
while read -r family; do
  [ -n "$family" ] || continue
  tr ',' '\n' <<<"$(fc-match -f '%{family}' "$family")" | grep -qxF "$family" \
    || { echo "font $family is not installed here" >&2; exit 1; }
  package=$(dpkg -S "$(fc-match -f '%{file}' "$family")" | cut -d: -f1)
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" \
    || { echo "the window names the font $family, but the package does not depend on $package" >&2; exit 1; }
done < <(scripts/window-fonts.sh)

if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
  grep -v "running with root privileges" <<<"$report" >&2
  exit 1
fi
if [ "${ZOR_BARE_ROOT:-}" = 1 ]; then
  scripts/check-package-bare.sh "$deb"
fi
echo "Package $deb checked."

