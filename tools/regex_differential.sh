#!/usr/bin/env bash
# A larger run of the differential check of the regex compiler against
# PCRE2: many more generated regexes than the test suite's fixed run.
#   tools/regex_differential.sh [cases] [seed]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VTQ_TEST_BUILD_DIR:-build/test}
cmake --build "$build" -j "${VTQ_JOBS:-3}" --target test_regex
VTQ_REGEX_DIFF_CASES=${1:-200000} VTQ_REGEX_DIFF_SEED=${2:-$RANDOM} \
  "$build/tests/regex/test_regex" --gtest_filter='RegexDifferential.*'
