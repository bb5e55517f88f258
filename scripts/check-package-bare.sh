#!/usr/bin/env bash
# Installs the package given into a bare Debian 12 root (debootstrap
# --variant=minbase), as apt would on a user's machine with nothing else on
# it, then checks there that every font family the windows name is present
# as itself (not replaced by another of other widths) and starts the tool
# on its demonstration bus, offscreen, for a few seconds. Needs root,
# debootstrap and the Debian mirror (DEBIAN_MIRROR); takes minutes, so the
# package check runs it only when asked (ZOR_BARE_ROOT=1).
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(realpath "$1")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
root=$(mktemp -d /var/tmp/zor-bare.XXXXXX)
mounted=()
cleanup() {
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount -l "${mounted[i]}" || true; done
  rm -rf "$root" "$root.log"
}
trap cleanup EXIT
fail() { echo "bare root: $*" >&2; exit 1; }

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || { tail -20 "$root.log" >&2; fail "debootstrap failed"; }
for m in proc dev dev/pts; do
  if [ "$m" = proc ]; then mount -t proc proc "$root/proc"; else mount --bind "/$m" "$root/$m"; fi
  mounted+=("$root/$m")
done
cp "$deb" "$root/tmp/"
chroot "$root" apt-get install -y --no-install-recommends "/tmp/$(basename "$deb")" >"$root.log" 2>&1 \
  || { tail -20 "$root.log" >&2; fail "apt could not install $(basename "$deb")"; }
# fc-match only, to ask the root's fontconfig what it has.
chroot "$root" apt-get install -y --no-install-recommends fontconfig >"$root.log" 2>&1 \
  || { tail -20 "$root.log" >&2; fail "apt could not install fontconfig"; }

while read -r family; do
  chroot "$root" fc-match -f '%{family}' "$family" | tr ',' '\n' | grep -qxF "$family" \
    || fail "the font $family is not installed with the package: $(chroot "$root" fc-match "$family")"
done < <(scripts/window-fonts.sh)

# Started as a user starts it; still running after 5 s is a tool that came up.
status=0
chroot "$root" env HOME=/tmp QT_QPA_PLATFORM=offscreen timeout 5 zor-tool --demo >"$root.log" 2>&1 || status=$?
[ "$status" = 124 ] || { cat "$root.log" >&2; fail "zor-tool ended with status $status"; }
echo "Bare root: $(basename "$deb") installed, fonts present, zor-tool started."
