#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=Win1252).
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTQ_BUILD_TESTS=OFF -DVTQ_BUILD_BENCH=ON
cmake --build build/bench -j "$(nproc)"
exec build/bench/bench/vtq_bench "$@"
