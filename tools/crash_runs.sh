#!/usr/bin/env bash
# Runs the kill tests of a replace in files many times over: every stop of
# the fault-injection switch and RUNS random kills (default 1000), on the
# test build of ./test.sh (build/test). Usage: tools/crash_runs.sh [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-1000}"
bin=build/test/tests/filesearch/engine/test_filesearch_engine
[ -x "$bin" ] || { echo "build $bin first (./test.sh or cmake --build build/test --target test_filesearch_engine)"; exit 1; }
VTQ_CRASH_RUNS="$runs" "$bin" --gtest_filter='CrashConsistency.*'
