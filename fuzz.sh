#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang (AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer) and runs each for
# VTQ_FUZZ_SECONDS (default 60) over its seed corpus, VTQ_JOBS targets at a
# time. A crash, a sanitizer report, a leak, a failed invariant or an input
# that runs longer than the time-out fails the run. fuzz/run.sh runs one
# target longer.
set -euo pipefail
cd "$(dirname "$0")"
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=${VTQ_FUZZ_BUILD_DIR:-build/fuzz}
seconds=${VTQ_FUZZ_SECONDS:-60}
jobs=${VTQ_JOBS:-$(nproc)}
targets=(${VTQ_FUZZ_TARGETS:-regex_base regex_flavored replace_base replace_flavored encodings char_reader file_masks xml_reader clip_readers ini_reader action_readers action_source cscs_scheme forum_reply forum_records ini_values desktop_entry proxy_server html_charset ansi_strings syntax_colors_ini filesearch_action forum_store source_templates http_headers unicode_category_choice shell_link navigator_data hand_off editor_blocks text_layouts_ini})

# Optimised a little (-O1): a debug build under two sanitizers runs the
# grammars of the regex parsers twice as slowly. Line tables only, which
# reports need, keep the build of the instrumented libraries short.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-gline-tables-only -O1" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVTQ_SANITIZE=address,undefined -DVTQ_BUILD_TESTS=OFF -DVTQ_FUZZ=ON -DVTQ_UNITY_BUILD=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${targets[@]/#/fuzz_}"
# VTQ_FUZZ_BUILD_ONLY=1: the build alone (test.sh builds beside its tests).
[ "${VTQ_FUZZ_BUILD_ONLY:-0}" = 0 ] || exit 0

# A fixed seed: the short run of CI explores the same way every time, so it
# fails only for a change in the code, never by chance on a fault already
# listed in fuzz/known/. Longer runs (fuzz/run.sh) explore anew each time.
export VTQ_FUZZ_BUILD_DIR="$build" VTQ_FUZZ_SEED=${VTQ_FUZZ_SEED:-1}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
printf '%s\n' "${targets[@]}" |
  xargs -P "$jobs" -I{} sh -c 'fuzz/run.sh "$1" "$2" > "$3/$1.log" 2>&1; echo $? > "$3/$1.rc"' _ {} "$seconds" "$logs"
failed=0
for t in "${targets[@]}"; do
  rc=$(cat "$logs/$t.rc")
  echo "== fuzz_$t: exit $rc"
  if [ "$rc" -eq 0 ]; then grep -E '^(stat::number_of_executed_units|Done)|DONE' "$logs/$t.log" | tail -n 2
  else tail -n 60 "$logs/$t.log"; failed=1; fi
done
exit "$failed"
