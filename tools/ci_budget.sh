#!/usr/bin/env bash
# What a cold CI run costs on a small machine: clones the current commit into
# a temporary folder and runs ./test.sh there on two cores (taskset, VTQ_JOBS=2)
# with an empty compiler cache of its own, as CI runs it (CI=true: the short
# fuzz run included), then prints the wall and CPU time.
# Only committed work is measured. The machine's load is printed beside the
# figures: other work on the same cores makes them pessimistic.
#   tools/ci_budget.sh [cpu list for taskset, default 0,1]
set -euo pipefail
cd "$(dirname "$0")/.."
cpus=${1:-0,1}
commit=$(git rev-parse HEAD)
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vtq_ci_budget.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
git clone --quiet --no-checkout . "$tmp/src"
git -C "$tmp/src" checkout --quiet "$commit"
# The conformance suites lie beside the repository; the clone finds them here.
if [ -d ../shared/conformance ]; then
  export VTQ_CONFORMANCE_DIR="$(cd ../shared/conformance && pwd)"
fi
export CCACHE_DIR="$tmp/ccache"
unset CCACHE_DISABLE CCACHE_BASEDIR CCACHE_NOHASHDIR VTQ_TEST_BUILD_DIR
echo "ci_budget: commit $commit on cpus $cpus, empty compiler cache"
echo "ci_budget: load before: $(uptime)"
TIMEFORMAT='ci_budget: %0R s wall, %0U s user, %0S s system'
status=0
time (cd "$tmp/src" && CI=${CI:-true} VTQ_JOBS=2 taskset -c "$cpus" ./test.sh) || status=$?
echo "ci_budget: load after: $(uptime)"
echo "ci_budget: test.sh exit status $status"
exit $status
