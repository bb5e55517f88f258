#!/usr/bin/env bash
# Sets everything up, builds the tool alone (not the tests) and starts it.
# With no serial adapter on the machine it starts on the built-in simulated
# bus (--demo); arguments are passed to the program and replace that choice.
# The build is the test command's own build/, so neither rebuilds what the
# other built.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build_dir=${BUILD_DIR:-build}
program=$build_dir/apps/zor-tool/zor-tool
if [ -x "$program" ]; then
  echo "Checking that $build_dir/ is up to date..."
else
  echo "Building the tool into $build_dir/ (the first time a few minutes; [N/M] counts the steps)..."
fi
BUILD_DIR=$build_dir BUILD_TARGETS=zor-tool scripts/build.sh
args=("$@")
if [ ${#args[@]} -eq 0 ] && ! ls /dev/ttyUSB* /dev/ttyACM* >/dev/null 2>&1; then
  args=(--demo)
fi
echo "Starting $program ${args[*]}"
exec "$program" "${args[@]}"
