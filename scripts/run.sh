#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on the standard stage set
# (or on the stage file given as the argument).
set -euo pipefail
source "$(dirname "$0")/common.sh"

step "Checking the Debian packages"
"$QV_ROOT/scripts/install-deps.sh"

step "Building (build/release)"
mkdir -p "$QV_ROOT/build"
configure_build "$QV_ROOT/build/release"
cmake --build "$QV_ROOT/build/release" -j "$QV_JOBS"

step "Starting Quillorvane"
exe="$QV_ROOT/build/release/quillorvane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "RUN: FAILED (no desktop to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set)"
  exit 1
fi
if [ $# -eq 0 ]; then
  set -- "$QV_ROOT/build/release/stages/std.qvl"
fi
if "$exe" --version && "$exe" "$@"; then
  echo "RUN: OK"
else
  rc=$?
  echo "RUN: FAILED (exit code $rc)"
  exit $rc
fi
