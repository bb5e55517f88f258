#!/usr/bin/env bash
# The Qt-free unit tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer (clang, line tables only) into build-asan/ and
# run there; then each libFuzzer target built into build-fuzz/ and run for
# FUZZ_SECONDS (default 15) seconds. Each build builds only what runs, at a
# lower priority: scripts/test.sh runs this alongside its own steps, whose
# builds and real-time tests come first, while a fuzz target, bounded by
# time, keeps a whole core. A failure exits non-zero after a "FAILED: " line
# naming the step.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
work=$(mktemp -d)
step=
trap 'status=$?; rm -rf "$work"; [ $status -eq 0 ] || echo "FAILED: $step" >&2' EXIT
TIMEFORMAT="-- %0R s, CPU %0U+%0S s"

step="sanitizer build"
echo "== $step"
# A folder that another compiler built starts anew: CMake drops every other
# setting of a cache whose compiler changes.
if [ -f build-asan/CMakeCache.txt ] && ! grep -q '^CMAKE_CXX_COMPILER:.*clang++$' build-asan/CMakeCache.txt; then
  rm -rf build-asan
fi
time BUILD_DIR=build-asan BUILD_TYPE=Debug BUILD_TARGETS=unit_tests nice -n 10 scripts/build.sh \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DZOR_UNITY=ON \
  -DZOR_SANITIZE=ON -DZOR_BUILD_UI=OFF -DZOR_BENCH=OFF

step="unit tests under the sanitizers"
echo "== $step"
time ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 300 -L unit

step="fuzz build"
echo "== $step"
time BUILD_DIR=build-fuzz BUILD_TYPE=RelWithDebInfo BUILD_TARGETS=fuzz_targets nice -n 10 scripts/build.sh \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" -DZOR_UNITY=ON \
  -DZOR_FUZZ=ON -DZOR_BUILD_UI=OFF -DZOR_BENCH=OFF -DZOR_TESTS=OFF

fuzz_seconds=${FUZZ_SECONDS:-15}
for target in build-fuzz/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  step="$name for ${fuzz_seconds}s"
  echo "== $step"
  mkdir "$work/$name"
  # The whole report when it finds something, its last lines otherwise.
  if ! "$target" -max_total_time="$fuzz_seconds" -max_len=512 -timeout=10 "$work/$name" >"$work/$name.out" 2>&1; then
    cat "$work/$name.out"
    exit 1
  fi
  tail -n 3 "$work/$name.out"
done
