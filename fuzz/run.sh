#!/usr/bin/env bash
# Runs one fuzz target for SECONDS over its seed corpus (fuzz/corpus/TARGET/,
# read, never written): fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# New inputs go to a temporary folder (VTQ_FUZZ_KEEP=DIR keeps them there),
# a failing input to fuzz/artifacts/ (see fuzz/README.md for what to do with
# it). The target must be built: ./fuzz.sh builds all of them, or
# cmake --build build/fuzz --target fuzz_TARGET once fuzz.sh configured it.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/run.sh TARGET SECONDS [options]}
seconds=${2:?usage: fuzz/run.sh TARGET SECONDS [options]}
shift 2
build=${VTQ_FUZZ_BUILD_DIR:-build/fuzz}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
work=${VTQ_FUZZ_KEEP:-$(mktemp -d)}
mkdir -p "$work" fuzz/artifacts
[ -n "${VTQ_FUZZ_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
# -timeout: one input may take this many seconds; a slower one is a failure
# (a hostile regex must end through the matcher's step limits).
# VTQ_FUZZ_SEED fixes the random seed (fuzz.sh does, so that a CI run is
# repeatable); otherwise every run explores differently.
"$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix=fuzz/artifacts/ ${VTQ_FUZZ_SEED:+-seed=$VTQ_FUZZ_SEED} "$@" "$work" "fuzz/corpus/$target"
