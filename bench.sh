#!/usr/bin/env bash
# Builds the benchmarks in Release and runs them; extra arguments go to
# Google Benchmark (e.g. --benchmark_filter=Win1252).
set -euo pipefail
cd "$(dirname "$0")"
# The reference engines of bench/engines_bench.cpp, and ripgrep beside the file search.
for p in libpcre2-dev libre2-dev libboost-regex-dev libbenchmark-dev ripgrep; do
  dpkg -s "$p" >/dev/null 2>&1 || { apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "$p"; }
done
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTQ_BUILD_TESTS=OFF -DVTQ_BUILD_BENCH=ON
# The machine may be shared: VTQ_BENCH_JOBS build jobs (3 unless set). The
# benchmarks run on the cores this shell may use (taskset), which the file
# search's parallel cases take as their N and report as "cores".
cmake --build build/bench -j "${VTQ_BENCH_JOBS:-3}"
echo "bench.sh: running on $(nproc) of $(nproc --all) cores" >&2
exec build/bench/bench/vtq_bench "$@"
