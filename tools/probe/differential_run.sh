#!/usr/bin/env bash
# A larger differential run than CI's: more generated regexes and another
# seed, through the test build's conformance binary. Cases that differ and are
# not listed in tests/conformance/expected/ are reported as unexpected: each is
# a fault to fix or a difference to list with its reason.
#
#   tools/probe/differential_run.sh [SEED] [REGEXES] [GTEST_FILTER]
#
# e.g. tools/probe/differential_run.sh 7 5000 'Differential.Perl'
set -euo pipefail
cd "$(dirname "$0")/../.."
seed=${1:-$RANDOM}
regexes=${2:-4000}
filter=${3:-Differential.*}
binary=${VTQ_TEST_BUILD_DIR:-build/test}/tests/conformance/test_conformance
[ -x "$binary" ] || { echo "build the tests first (./test.sh)" >&2; exit 1; }
echo "seed $seed, $regexes regexes per flavor"
cd tests/conformance
VTQ_DIFFERENTIAL_SEED=$seed VTQ_DIFFERENTIAL_REGEXES=$regexes \
  "../../$binary" --gtest_brief=1 --gtest_filter="$filter"
