#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the unit, integration and
# offscreen window tests and the checks of layers and formatting; the
# Debian package, unpacked and run, and lintian over it; the Windows build
# of every Qt-free layer, zor-cli and zor-sim, cross-built and run under
# Wine (against the Linux programs over loopback TCP and on mapped COM
# ports); and, alongside these, the Qt-free tests once
# more under AddressSanitizer and UndefinedBehaviorSanitizer and each fuzz
# target for a bounded time (scripts/test-sanitizers.sh). Each step is
# headed "== step" and followed by its time (wall, then CPU: user+system);
# a failure exits non-zero after a "FAILED: " line naming the step.
#
# The builds go to build/ (which the package is made of), build-win/,
# build-asan/ and build-fuzz/ and reuse what an earlier run left there; with
# --fresh (what CI runs) the four folders are removed first and everything
# is built from scratch. All are unity builds (ZOR_UNITY).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fresh" ]; then
  rm -rf build build-win build-asan build-fuzz
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--fresh]" >&2
  exit 2
fi
scripts/setup.sh

export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
TIMEFORMAT="-- %0R s, CPU %0U+%0S s"
step=
lane=
lane_log=$(mktemp)
finish() {
  local status=$?
  if [ -n "$lane" ]; then
    kill -- -"$lane" 2>/dev/null || true
    echo "(the sanitizer and fuzz steps were stopped)" >&2
  fi
  rm -f "$lane_log"
  [ "$status" -eq 0 ] || echo "FAILED: $step" >&2
}
trap finish EXIT

# The sanitizer and fuzz steps need nothing from the others: they run
# alongside from the start, in a process group of their own, their builds
# taking what the main build, the real-time tests and Wine leave of the
# cores. Their output is shown when they are done.
set -m
scripts/test-sanitizers.sh >"$lane_log" 2>&1 &
lane=$!
set +m

# Configured as scripts/build.sh configures build/ by default: for the
# package from the start (so that packaging it later builds nothing more),
# and as scripts/run.sh builds the tool (so that neither rebuilds the
# other's work).
step="build"
echo "== $step"
time BUILD_DIR=build scripts/build.sh

# The window and pseudo-terminal tests mostly wait on real time, so more of
# them run at once than there are cores.
step="tests"
echo "== $step"
time ctest --test-dir build --output-on-failure -j "$((4 * jobs))" --timeout 300

step="Debian package"
echo "== $step"
time BUILD_DIR=build scripts/check-package.sh

step="windows (mingw-w64, wine)"
echo "== $step"
time scripts/test-windows.sh

step="sanitizers and fuzzing"
echo "== $step (scripts/test-sanitizers.sh, alongside the steps above)"
lane_status=0
wait "$lane" || lane_status=$?
lane=
cat "$lane_log"
[ "$lane_status" -eq 0 ]
echo "All tests passed."
