#!/usr/bin/env bash
# Builds the thread-heavy test programs with ThreadSanitizer and runs each of
# them several times; any report (a race, a lock-order inversion, a use after
# free) makes that run fail. The suppressions cover Qt's and glib's own
# internals only (tests/support/qt_tsan.supp), never our code.
#
#   tools/tsan.sh                      all of them, 5 runs each
#   VTQ_TSAN_REPEAT=10 tools/tsan.sh test_panels test_app
#   tools/tsan.sh 'test_app=TestCommands*'   a program with a GoogleTest filter
#
# VTQ_JOBS (default 3) limits both the build and the parallel runs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VTQ_TSAN_BUILD_DIR:-build/tsan}
repeat=${VTQ_TSAN_REPEAT:-5}
jobs=${VTQ_JOBS:-3}
if [ $# -gt 0 ]; then
  tests=("$@")
else
  # Of the buffer tests only those with threads: the rest is slow under TSan.
  tests=(test_platform test_filesearch_model 'test_buffer=BufferThreads.*:BlockReadCache.*:BlockList.*' test_syntax test_editor_text
         test_editor_hexide test_panels test_app 'test_forum=ForumThread*:ForumRequests*:ForumTransfers*:ForumStore*')
fi
names=()
for t in "${tests[@]}"; do names+=("${t%%=*}"); done

# Worktrees of one repository share their compiled objects through ccache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVTQ_SANITIZE=thread -DVTQ_BUILD_TESTS=ON >/dev/null
cmake --build "$build" -j "$jobs" --target "${names[@]}"

# The runs themselves: each program as its CTest test does it (folder,
# environment), with TSan's options added. Every run writes its reports to
# a log of its own under $build/tsan-logs.
build=$(realpath -m "$build")
logs="$build/tsan-logs"
rm -rf "$logs"
mkdir -p "$logs"
supp="$PWD/tests/support/qt_tsan.supp"
export TSAN_OPTIONS="suppressions=$supp second_deadlock_stack=1 history_size=4 exitcode=66"
export QT_QPA_PLATFORM=offscreen VANTORIQUE_ANSI_CODEPAGE=1252

run_one() {  # test name (with =filter), run number
  local name=${1%%=*} filter= n=$2 exe dir
  [[ $1 == *=* ]] && filter=${1#*=}
  exe=$(find "$build/tests" -type f -name "$name" -perm -u+x | head -n 1)
  dir=tests/$(dirname "${exe#"$build"/tests/}")
  local log="$logs/$name.$n.log"
  if (cd "$dir" && TSAN_OPTIONS="$TSAN_OPTIONS log_path=$log.tsan" \
        "$exe" --gtest_brief=1 ${filter:+--gtest_filter="$filter"}) >"$log" 2>&1; then
    echo "ok      $name run $n"
  else
    echo "FAILED  $name run $n (see $log and $log.tsan.*)"
    return 1
  fi
}
export -f run_one
export build logs

failed=0
for name in "${tests[@]}"; do
  for ((n = 1; n <= repeat; n++)); do echo "$name $n"; done
done | xargs -P "$jobs" -n 2 bash -c 'run_one "$0" "$1"' || failed=1

reports=$(cat "$logs"/*.tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer' || true)
runs=$(( ${#tests[@]} * repeat ))
echo "ThreadSanitizer: $runs runs, $reports reports (logs in $logs)"
[ "$failed" -eq 0 ] && [ "$reports" -eq 0 ]
