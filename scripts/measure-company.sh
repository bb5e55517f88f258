#!/usr/bin/env bash
# Measures the company's journal against a PostgreSQL server of its own
# (scripts/company-server.sh), stopped at the end also on failure: the push
# of 10,000 records and the due list over 1,000,000 records at 5,000
# detectors, beside the laptop's journal doing the same.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
BUILD_TARGETS=measure_company scripts/build.sh >/dev/null
state=$(mktemp -d /tmp/zor-measure-state.XXXXXX)
trap 'scripts/company-server.sh stop "$state"; rm -rf "$state"' EXIT
port=$(scripts/company-server.sh start "$state")
conn="host=127.0.0.1 port=$port dbname=company"
"$BUILD_DIR"/bench/measure_company "$conn user=zor_admin password=admin-pw" "$conn user=ivanov password=ivanov-pw"
