#!/bin/sh
# The string-literal round trip over a larger generated corpus than CI runs.
# Usage: tools/string_round_trip.sh [count] [seed]   (after a test build)
set -e
build=${VTQ_TEST_BUILD_DIR:-build/test}
VTQ_STRING_ROUND_TRIP_COUNT=${1:-200000} VTQ_STRING_ROUND_TRIP_SEED=${2:-$(date +%s)} \
  "$build/tests/data/test_data" --gtest_filter='StringStyleRoundTrip.*'
