#!/usr/bin/env bash
# Builds the fuzz targets with clang (AddressSanitizer, UndefinedBehaviorSanitizer
# and libFuzzer) and runs each for VTQ_FUZZ_SECONDS (default 60) from its seed
# corpus. A crash, a sanitizer report or a leak fails the run.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=${VTQ_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${VTQ_FUZZ_SECONDS:-60}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVTQ_SANITIZE=address,undefined -DVTQ_BUILD_TESTS=ON -DVTQ_FUZZ=ON >/dev/null
targets=(xml_reader clip_readers)
cmake --build "$build" -j "${VTQ_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${targets[@]}"; do
  # The seed corpus is copied: libFuzzer adds what it finds to its first folder.
  corpus=$(mktemp -d)
  cp tests/data/golden/* tests/data/corpus/* "$corpus"/
  echo "== fuzz_$t"
  status=0
  "$build"/tests/data/fuzz_"$t" -max_total_time="$seconds" -max_len=4096 -rss_limit_mb=2048 \
    -print_final_stats=1 "$corpus" > "$corpus.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then tail -n 8 "$corpus.log"; else tail -n 80 "$corpus.log"; fi
  rm -rf "$corpus" "$corpus.log"
  [ "$status" -eq 0 ] || exit "$status"
done
