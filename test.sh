#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds the tests with
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs them all.
set -euo pipefail
cd "$(dirname "$0")"

packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev ccache python3 libpcre2-dev
  qt6-base-dev libcurl4-openssl-dev tinyproxy-bin microsocks fonts-wqy-microhei clang libxml2-utils dbus-daemon
  libharfbuzz-dev libharfbuzz-bin libicu-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk libre2-dev libboost-regex-dev
  perl tcl nodejs openjdk-17-jdk-headless unrtf)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

# Worktrees of one repository share their compiled objects through ccache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=${VTQ_TEST_BUILD_DIR:-build/test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVTQ_SANITIZE="${VTQ_SANITIZE:-address,undefined}" -DVTQ_BUILD_TESTS=ON
cmake --build "$build" -j "${VTQ_JOBS:-$(nproc)}"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# CI also runs the fuzz targets for a short time (fuzz.sh; clang's libFuzzer),
# before the tests so that ctest's summary stays the last word.
if [ -n "${CI:-}" ]; then
  VTQ_FUZZ_SECONDS=${VTQ_FUZZ_SECONDS:-15} ./fuzz.sh
fi
ctest --test-dir "$build" --output-on-failure -j "${VTQ_JOBS:-$(nproc)}"
