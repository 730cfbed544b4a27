#!/usr/bin/env bash
# The hand-off of a forum link between two real instances of the program, on
# the offscreen platform, each run with a settings folder and a sockets'
# folder of the test's own:
# 1. With no instance running, an instance started with a link starts
#    normally (its own hand-off socket appears) and opens the link itself: it
#    logs on to the forum, which takes the lock of its local store.
# 2. With one instance running and not logged on (it answers 1), a second one
#    started with a link gives it the link and ends at once with status 0; the
#    first opens the link (its store's lock appears).
# Argument: the program.
set -euo pipefail
program=$1
home=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
lock="$XDG_CONFIG_HOME/Kavrel/Vantorique 4/Forum.dat.lock"
link=vantorique:forum/view/1000/25

# Waits up to $2 seconds for a file.
wait_for() {
  for _ in $(seq 1 $(( $2 * 10 ))); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
fail() {
  echo "hand-off: $*" >&2
  exit 1
}

# 1. Nobody to hand the link to.
"$program" "$link" &
alone=$!
pids+=("$alone")
wait_for "$XDG_RUNTIME_DIR/TFormVantorique-$alone" 120 || fail "the lone instance did not start"
wait_for "$lock" 60 || fail "the lone instance did not open the link"
kill -0 "$alone" 2>/dev/null || fail "the lone instance ended"
kill -KILL "$alone"
wait "$alone" 2>/dev/null || true
rm -f "$lock" "$XDG_RUNTIME_DIR/TFormVantorique-$alone"

# 2. A running instance takes the link.
"$program" &
first=$!
pids+=("$first")
wait_for "$XDG_RUNTIME_DIR/TFormVantorique-$first" 120 || fail "the first instance did not start"
[ ! -e "$lock" ] || fail "the first instance logged on without a link"
"$program" "$link" &
second=$!
status=0
for _ in $(seq 1 1200); do
  kill -0 "$second" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$second" 2>/dev/null; then
  kill -KILL "$second"
  fail "the second instance did not end"
fi
wait "$second" || status=$?
[ "$status" -eq 0 ] || fail "the second instance ended with status $status"
[ ! -e "$XDG_RUNTIME_DIR/TFormVantorique-$second" ] || fail "the second instance listened"
wait_for "$lock" 60 || fail "the first instance did not open the handed link"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"
echo "hand-off: ok"
