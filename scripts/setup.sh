#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the program
# need. Safe to run again; skips apt-get when everything is already there.
# Without the packages these only recommend (on a fresh machine some 200 of
# them: a desktop's worth of Wine's, GTK's and LLVM's): each one used is
# named here, such as wine (wine64 only recommends its commands) and
# fonts-wine. dpkg unpacks without syncing each file to disk
# (--force-unsafe-io): on a fresh machine that halves apt's time (measured
# 4.5 -> 2.4 minutes); a power loss in the middle may leave some of a
# package's files empty, which `apt-get install --reinstall` mends.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-qpa-plugins librsvg2-bin
  qt6-translations-l10n
  libudev-dev zlib1g-dev libsqlite3-dev nlohmann-json3-dev ccache
  libpq-dev postgresql
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev clang-format
  mbpoll xvfb xauth imagemagick fonts-dejavu-core fonts-dejavu-extra fonts-liberation poppler-utils
  help2man lintian
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev wine64 wine fonts-wine tcl nsis zip
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  echo "Installing ${#missing[@]} Debian packages that the build, the tests and the tool need (once; a few minutes): ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends \
    -o Dpkg::Options::=--force-unsafe-io "${missing[@]}"
fi
