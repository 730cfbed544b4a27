#!/usr/bin/env bash
# Installs what the build needs (Debian 12), builds the program (Release, in
# build/release) and runs it with the arguments given to this script.
set -euo pipefail
cd "$(dirname "$0")"

. tools/packages.sh
vtq_install_packages "${vtq_packages[@]}"

# Worktrees of one repository share their compiled objects through ccache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVTQ_BUILD_TESTS=OFF
cmake --build "$build" -j "${VTQ_JOBS:-$(nproc)}" --target vantorique
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set); the program needs one." >&2
  exit 1
fi

exec "$build/app/main/vantorique" "$@"
