#!/usr/bin/env bash
# Configures and builds into build/ (or the folder given as BUILD_DIR): every
# target, or those named in BUILD_TARGETS. Without CMake arguments it
# configures as the test command's main build does (a unity build, warnings
# as errors, the package's install rules), so that scripts/run.sh and
# scripts/test.sh share build/ and neither undoes the other's work.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
options=("$@")
if [ ${#options[@]} -eq 0 ]; then
  options=(-DZOR_WERROR=ON -DZOR_UNITY=ON -DZOR_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr)
fi
# ccache, where installed, lets worktrees of one machine share compiled objects.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}" "${options[@]}" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do
  targets+=(--target "$t")
done
cmake --build "$BUILD_DIR" -j "$(nproc)" "${targets[@]}"
