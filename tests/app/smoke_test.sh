#!/usr/bin/env bash
# Smoke run of the program on a virtual X server: it starts with a settings
# folder of its own, shows a window named "Vantorique" within 90 seconds (a sanitizer
# build on a loaded machine starts slowly), the
# screen's picture is not a single colour, and a SIGTERM closes the window
# the normal way (the settings file is written) with exit status 0.
# Arguments: the program, the folder for the screenshot.
set -euo pipefail
program=$1
out=$2
if [ -z "${VTQ_SMOKE_UNDER_XVFB:-}" ]; then
  export VTQ_SMOKE_UNDER_XVFB=1
  # A display number of its own to start the search from: another test may
  # start xvfb-run -a at the same moment, and both would take the first free one.
  exec xvfb-run -a -n $((1000 + $$ % 500)) -s "-screen 0 1280x800x24" "$0" "$@"
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM
"$program" &
pid=$!
if ! timeout 90 xdotool search --sync --name '^Vantorique$' >/dev/null; then
  echo "smoke: no window named Vantorique within 90 s" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
sleep 1
shot=$out/smoke_screen.png
import -window root "$shot"
colours=$(identify -format '%k' "$shot")
echo "smoke: screenshot $shot with $colours colours"
if [ "$colours" -le 1 ]; then
  echo "smoke: the screen is a single colour" >&2
  kill "$pid" 2>/dev/null || true
  exit 1
fi
kill -TERM "$pid"
status=0
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "smoke: the program ended with status $status" >&2
  exit 1
fi
if [ ! -f "$XDG_CONFIG_HOME/Kavrel/Vantorique 4/Vantorique4.ini" ]; then
  echo "smoke: the settings were not written at the end" >&2
  exit 1
fi
echo "smoke: ok"
