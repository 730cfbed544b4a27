#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs them all.
set -euo pipefail
cd "$(dirname "$0")"

. tools/packages.sh
# The smoke run of the program needs a virtual X server and its tools.
vtq_install_packages "${vtq_packages[@]}" xvfb xauth xdotool imagemagick

# Worktrees of one repository share their compiled objects through ccache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

# Every library depends only downward (includes and CMake dependencies).
python3 tools/check_layers.py

# The test build compiles in batches (VTQ_UNITY=0 compiles file by file, for
# quick turns on a single file) with line tables as its debug information,
# optimised with -Og (as quick to compile as -O0, the tests run faster).
build=${VTQ_TEST_BUILD_DIR:-build/test}
started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVTQ_SANITIZE="${VTQ_SANITIZE:-address,undefined}" -DVTQ_BUILD_TESTS=ON \
  -DVTQ_UNITY_BUILD="$([ "${VTQ_UNITY:-1}" = 0 ] && echo OFF || echo ON)" -DVTQ_DEBUG_INFO=-g1 \
  -DVTQ_DEBUG_OPT="${VTQ_DEBUG_OPT--Og}"
cmake --build "$build" -j "${VTQ_JOBS:-$(nproc)}"
build_seconds=$((SECONDS - started))
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# CI also runs the fuzz targets for a short time (fuzz.sh; clang's libFuzzer).
# Their build runs beside the tests at the lowest priority: the tests leave
# about a quarter of the cores idle while they wait for their servers and
# child processes. The fuzz runs come after the tests, on cores of their own.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
fuzz_build=
if [ -n "${CI:-}" ]; then
  VTQ_FUZZ_BUILD_ONLY=1 nice -n 19 ./fuzz.sh > "$logs/fuzz_build.log" 2>&1 &
  fuzz_build=$!
fi
started=$SECONDS
status=0
ctest --test-dir "$build" --output-on-failure -j "${VTQ_JOBS:-$(nproc)}" 2>&1 | tee "$logs/ctest.log" ||
  status=$?
test_seconds=$((SECONDS - started))
if [ -n "$fuzz_build" ]; then
  started=$SECONDS
  if ! wait "$fuzz_build"; then
    cat "$logs/fuzz_build.log"
    status=1
  fi
  VTQ_FUZZ_SECONDS=${VTQ_FUZZ_SECONDS:-8} ./fuzz.sh || status=1
  echo "test.sh: the fuzz runs (after the tests) took" \
    "$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s; the tests' summary again:"
  sed -n '/tests passed, /,$p' "$logs/ctest.log"
fi
# A failing test's own lines come again at the very end, where a log cut to its
# head and tail still shows them: the failed cases, each failure's first lines,
# sanitizer reports and the tests that timed out.
if grep -qE '\*\*\*(Failed|Exception|Timeout)|Not Run' "$logs/ctest.log"; then
  echo "test.sh: what the failing tests printed (cut):"
  grep -E -A6 '^\[  FAILED  \]|: Failure$|ERROR: (Address|Leak|Thread)Sanitizer|runtime error:|terminate called|ASSERT failure|\*\*\*(Failed|Exception|Timeout)|Not Run' \
    "$logs/ctest.log" | grep -v 'XDG_RUNTIME_DIR' | head -n 120
fi
echo "test.sh: build $((build_seconds / 60)) min $((build_seconds % 60)) s," \
  "tests $((test_seconds / 60)) min $((test_seconds % 60)) s (wall)"
exit $status
