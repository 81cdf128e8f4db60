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
  # languages: the catalog tools, the toolkit's own catalogs, and the locales the e2e tests
  # run under (GTK's own labels follow only a locale that exists)
  gettext wx3.2-i18n locales
)

# The locale the Japanese e2e runs use (the English ones use C.UTF-8, always there).
LOCALES=(ja_JP.UTF-8)

ensure_locales() {
  local wanted=() l
  for l in "${LOCALES[@]}"; do
    # locale -a spells them ja_JP.utf8.
    if ! locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf8"; then
      wanted+=("$l")
    fi
  done
  [ ${#wanted[@]} -eq 0 ] && return 0
  echo "[deps] generating locales: ${wanted[*]}"
  for l in "${wanted[@]}"; do
    if grep -q "^# *$l UTF-8" /etc/locale.gen; then
      $SUDO sed -i "s/^# *$l UTF-8/$l UTF-8/" /etc/locale.gen
    elif ! grep -q "^$l UTF-8" /etc/locale.gen; then
      echo "$l UTF-8" | $SUDO tee -a /etc/locale.gen >/dev/null
    fi
  done
  $SUDO locale-gen
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
root_or_stop() {
  [ "$(id -u)" -eq 0 ] && return 0
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO="sudo"
  else
    echo "[deps] $1 needs root. Run this script as root (or with sudo), then try again." >&2
    exit 1
  fi
}

if [ ${#missing[@]} -eq 0 ]; then
  echo "[deps] all ${#PACKAGES[@]} packages are installed"
else
  echo "[deps] missing: ${missing[*]}"
  root_or_stop "installing packages"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
  echo "[deps] installed: ${missing[*]}"
fi

if command -v locale-gen >/dev/null 2>&1; then
  for l in "${LOCALES[@]}"; do
    if ! locale -a 2>/dev/null | grep -qix "${l%.UTF-8}.utf8"; then
      root_or_stop "generating the locales"
      break
    fi
  done
  ensure_locales
fi
