#!/usr/bin/env bash
# Installs the Debian packages Quillorvane needs to build, run and test.
# Safe to run again: it asks apt only for what is missing, and runs
# `apt-get update` only when something has to be installed.
set -euo pipefail

PACKAGES=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-dev
  # libraries
  libwxgtk3.2-dev
  # the picture: GTK and GDK's X11 side (painting straight to the window), OpenGL (GLX) and
  # Mesa's drivers (its software renderer is what the tests under Xvfb get)
  libgtk-3-dev libgl-dev libgl1-mesa-dri
  libsdl2-dev libsdl2-mixer-dev
  libfluidsynth-dev fluidsynth timgm6mb-soundfont
  libpango1.0-dev libcairo2-dev libfontconfig-dev
  zlib1g-dev librsvg2-dev
  # qvsim reports as JSON
  nlohmann-json3-dev
  # asset build (python3 regenerates and checks the art sources)
  abcmidi sox python3
  # fonts (DejaVu: the lettering of the patterns, rendered when they are compiled)
  fonts-ipafont-gothic fonts-dejavu-core
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool imagemagick x11-utils python3 libx11-dev openbox
  # the start-up benchmarks' X probes (bench/startup)
  libxdamage-dev libxfixes-dev
  # installing on a desktop: the desktop entry, metainfo and manual checkers, the stage files'
  # types (update-mime-database, and gio to ask which program opens them), and the Debian
  # package (CPack's DEB generator runs dpkg-shlibdeps from dpkg-dev)
  desktop-file-utils appstream tidy shared-mime-info libglib2.0-bin dpkg-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "[deps] all ${#PACKAGES[@]} packages are installed"
  exit 0
fi

echo "[deps] missing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "[deps] installing packages needs root. Run this, then try again:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
fi

export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "[deps] installed: ${missing[*]}"
