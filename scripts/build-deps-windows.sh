#!/usr/bin/env bash
# Builds the libraries that the Windows programs link beside Qt, from
# Debian's own sources and packages, the same versions the Linux build uses
# (or, where the archive no longer serves such a source, the newest version
# it does serve):
# - SQLite (the laptop's journal): the amalgamation made from Debian's
#   source of sqlite3 on the host (./configure && make sqlite3.c, with tclsh),
#   compiled with mingw-w64 into a static library with the compile options
#   Debian's rules give (WAL, JSON, FTS3, thread safety, URI file names...);
# - libpq (the company's journal): Debian's source of postgresql-15,
#   cross-configured without readline, ICU, zlib and OpenSSL (Debian has no
#   OpenSSL for mingw, so the Windows programs connect without TLS), only
#   src/common, src/port and src/interfaces/libpq built; libpq.dll, its
#   import library and the client headers installed;
# - nlohmann-json: the host's header-only copy, alone in the prefix's
#   include folder, so the Windows build takes no other host header.
# zlib comes from Debian's libz-mingw-w64-dev (scripts/setup.sh).
#
# It installs into a cache folder outside every build folder, named by the
# versions and a digest of this script and the toolchain, so that
# `scripts/test.sh --fresh` does not build it again and a second run costs
# nothing; it prints that folder on its last line. CMake's Windows
# configuration runs it (ZOR_WIN_DEPS names another prefix instead).
#
# ZOR_WIN_CACHE overrides the cache's parent folder
# (default ${XDG_CACHE_HOME:-~/.cache}/zor-tool).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
source scripts/lib/deb-src.sh

json_version=$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)
cache=${ZOR_WIN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zor-tool}
prefix_for() {
  local digest
  digest=$({
    echo "sqlite3 $sqlite_version postgresql-15 $pq_version nlohmann-json $json_version"
    x86_64-w64-mingw32-gcc-posix --version | head -n 1
    cat scripts/build-deps-windows.sh cmake/mingw-w64-x86_64.cmake
  } | sha256sum | cut -c1-12)
  echo "$cache/deps-$digest"
}
# The versions the Linux build has; where the archive no longer serves
# such a source, the newest it does. The archive is asked only when nothing
# is built for the installed versions yet; what it was built from instead
# is then linked under their name, so that later runs ask nothing.
sqlite_version=$(dpkg-query -W -f='${source:Version}' libsqlite3-dev)
pq_version=$(dpkg-query -W -f='${source:Version}' libpq-dev)
prefix=$(prefix_for)
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi
installed=$prefix
sqlite_version=$(deb_src_version sqlite3 "$sqlite_version")
pq_version=$(deb_src_version postgresql-15 "$pq_version")
prefix=$(prefix_for)
link_installed() {
  # An unfinished build under the installed versions' name gives way.
  [ "$prefix" = "$installed" ] || { rm -rf "$installed" && ln -s "$(basename "$prefix")" "$installed"; }
}
if [ -f "$prefix/.complete" ]; then
  link_installed
  echo "$prefix"
  exit 0
fi

jobs=$(nproc)
cc=x86_64-w64-mingw32-gcc-posix
work=$cache/deps-build-${prefix##*/deps-}
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib" "$prefix/bin"
cd "$work"
log=$work/build.log
fail() {
  echo "build-deps-windows: $1 failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
  exit 1
}

echo "Building SQLite $sqlite_version for Windows (once)..." >&2
deb_src_unpack sqlite3 "$sqlite_version" sqlite
mkdir sqlite-host
(cd sqlite-host && ../sqlite/configure --disable-tcl >>"$log" 2>&1 && make sqlite3.c >>"$log" 2>&1) || fail "SQLite's amalgamation"
# Debian's compile options, as its rules state them.
mapfile -t sqlite_defines < <(sed -n '/^export CFLAGS += /,/[^\\]$/p' sqlite/debian/rules | grep -o -- '-DSQLITE_[A-Z0-9_]*\(=[0-9]*\)\?')
[ ${#sqlite_defines[@]} -gt 10 ] || fail "reading Debian's SQLite options"
$cc -O2 -fno-strict-aliasing "${sqlite_defines[@]}" -c sqlite-host/sqlite3.c -o sqlite3.o >>"$log" 2>&1 || fail "compiling SQLite"
x86_64-w64-mingw32-ar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
cp sqlite-host/sqlite3.h "$prefix/include/"

echo "Building libpq $pq_version for Windows (once)..." >&2
deb_src_unpack postgresql-15 "$pq_version" postgresql
(cd postgresql && ./configure --host=x86_64-w64-mingw32 CC=$cc --without-readline --without-icu --without-zlib \
  --without-openssl --without-gssapi --without-ldap --prefix="$prefix" >>"$log" 2>&1) || fail "configuring libpq"
for dir in src/port src/common src/interfaces/libpq; do
  make -C "postgresql/$dir" -j "$jobs" >>"$log" 2>&1 || fail "building $dir"
done
cp postgresql/src/interfaces/libpq/libpq.dll "$prefix/bin/"
cp postgresql/src/interfaces/libpq/libpq.a "$prefix/lib/libpq.dll.a"
cp postgresql/src/interfaces/libpq/libpq-fe.h postgresql/src/include/postgres_ext.h \
  postgresql/src/include/pg_config_ext.h "$prefix/include/"

cp -r /usr/include/nlohmann "$prefix/include/"

touch "$prefix/.complete"
link_installed
cd "$cache" && rm -rf "$work"
echo "$prefix"
