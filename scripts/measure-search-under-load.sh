#!/usr/bin/env bash
# Runs the fast search of 1..247 with both cores kept busy RUNS times (default
# 10), through zor-cli and through the window, and tells, run by run, how
# many probes reached the line, how many addresses they covered and how many
# of the four simulated detectors were found
# (tests/integration/SearchUnderLoadTest.cpp,
# tests/e2e/SearchUnderLoadWindowTest.cpp). ZOR_LOAD_CLI names another
# zor-cli to measure, e.g. one built from an earlier commit.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TARGETS="test_integration test_e2e" BUILD_DIR=$BUILD_DIR scripts/build.sh
ZOR_LOAD_RUNS=${1:-10} "$BUILD_DIR/tests/integration/test_integration" \
  --gtest_filter='SearchUnderLoad.*' | grep -E '^run [0-9]+:|PASSED|FAILED' || true
ZOR_LOAD_RUNS=${1:-10} QT_QPA_PLATFORM=offscreen "$BUILD_DIR/tests/e2e/test_e2e" \
  --gtest_filter='SearchUnderLoadWindow*' | grep -E '^window run [0-9]+:|PASSED|FAILED' || true
