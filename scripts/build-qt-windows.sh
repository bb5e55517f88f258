#!/usr/bin/env bash
# Builds the Qt for Windows that the Windows programs link: the very Qt
# version the Linux build uses, from Debian's own source of qt6-base
# (apt-get source, through scripts/lib/deb-src.sh), cross-built with
# Debian's mingw-w64 (posix threads) and the host's Qt tools
# (QT_HOST_PATH=/usr). qtbase alone, with only what the
# tool needs: Core, Gui, Widgets, Test and the Windows platform plugin
# (DirectWrite fonts through Direct2D; the Direct2D platform plugin, OpenGL,
# networking, SQL, printing and the system's image and text libraries left
# out: Qt's own copies of zlib, libpng, FreeType, HarfBuzz and PCRE2 serve).
#
# It is installed into a cache folder outside every build folder, named by
# the version and by a digest of the build's options, the toolchain and the
# patches, so that `scripts/test.sh --fresh` (or a clone elsewhere) does not
# build it again and a second run costs nothing; it prints that folder on
# its last line. The first build takes about 2,100 to 3,000 CPU-seconds:
# 20 minutes on an idle 2-core machine, 80 beside other builds.
#
# QT_WIN_CACHE overrides the cache's parent folder
# (default ${XDG_CACHE_HOME:-~/.cache}/zor-tool).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
. scripts/lib/deb-src.sh

version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
upstream=${version%%-*}
upstream=${upstream%%+*}
# What the build is: the cache folder is named by these, the toolchain and
# the patches, so that changing any of them builds anew.
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DQT_HOST_PATH=/usr
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_xml=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_testlib=ON
  -DINPUT_opengl=no -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF
  -DFEATURE_jpeg=OFF -DFEATURE_icu=OFF -DFEATURE_tabletevent=OFF
  -DFEATURE_direct2d1_1=OFF -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_png=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_freetype=ON
)
# Patches to Qt's source, each with a line on why, are kept in
# packaging/windows/qt-patches (none is needed today).
shopt -s nullglob
patches=("$root"/packaging/windows/qt-patches/*.patch)
shopt -u nullglob
digest=$({ echo "$version ${options[*]}"; cat cmake/mingw-w64-x86_64.cmake "${patches[@]}"; } | sha256sum | cut -c1-12)
cache=${QT_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zor-tool}
prefix=$cache/qt-$upstream-mingw-w64-$digest
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work=$cache/qt-build-$digest
mkdir -p "$work"
cd "$work"
if [ ! -d source ]; then
  echo "Fetching Debian's source of qt6-base $version..." >&2
  rm -rf unpacked
  deb_src_unpack qt6-base "$version" unpacked
  for p in "${patches[@]}"; do
    patch -d unpacked -p1 --forward <"$p" >/dev/null
  done
  mv unpacked source
fi

# Qt's precompiled headers defeat a compiler cache unless it is told to
# ignore their defines and the files' times.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  export CCACHE_BASEDIR=$work
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
echo "Building Qt $upstream for Windows (qtbase: Core, Gui, Widgets, Test; once, about 20 minutes)..." >&2
cmake -S source -B build -G Ninja "${launcher[@]}" "${options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" >build-configure.log 2>&1 || {
  tail -n 40 build-configure.log >&2
  exit 1
}
cmake --build build -j "$(nproc)" >build.log 2>&1 || {
  grep -B2 -A12 -m3 'FAILED:' build.log >&2 || tail -n 40 build.log >&2
  exit 1
}
cmake --install build >/dev/null
touch "$prefix/.complete"
cd "$cache" && rm -rf "$work"
echo "$prefix"
