#!/usr/bin/env bash
# Installs the wave renders of the music (BGMTitle.wav and BGMMain.wav) into a folder and tells
# the game about it in its settings file, so that its next start switches to wave music once.
# Run it while the game is not running: the game rewrites its settings when it closes.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TRACKS=(BGMTitle.wav BGMMain.wav)

usage() {
  cat <<EOF
Usage: install-wave-music.sh [--from DIR | --build DIR] [--to DIR]

Installs the wave music BGMTitle.wav and BGMMain.wav into a folder and writes into the game's
settings (section "Settings" of \$XDG_CONFIG_HOME/quillorvane/settings.ini):
  WaveBGMVer=2, WaveBGMDir=<the folder>, WaveBGMInstallNow=1
so that the next start of the game switches its music to WAVE once. Every other setting is
kept as it is. Run it while the game is not running.

  --from DIR   take the two files from DIR
  --build DIR  take them from DIR/wavebgm of this build folder, rendering them first with
               'cmake --build DIR --target wave-music' when they are missing
               (default: build/release of the source tree)
  --to DIR     install into DIR (default: \$XDG_DATA_HOME/quillorvane/wavebgm, that is
               ~/.local/share/quillorvane/wavebgm)
  -h, --help   show this help
EOF
}

fail() {
  echo "install-wave-music: $*" >&2
  exit 1
}

# An XDG base directory: the variable when it holds an absolute path (relative ones are invalid
# by the XDG rules), else the fallback under the home folder.
xdg_dir() {
  local value=$1 fallback=$2
  if [[ $value == /* ]]; then
    printf '%s\n' "$value"
  else
    printf '%s\n' "${HOME:-/tmp}/$fallback"
  fi
}

from="" build="" to=""
while [ $# -gt 0 ]; do
  case $1 in
    --from | --build | --to)
      if [ $# -lt 2 ] || [ -z "$2" ]; then
        usage >&2
        exit 2
      fi
      case $1 in
        --from) from=$2 ;;
        --build) build=$2 ;;
        --to) to=$2 ;;
      esac
      shift 2
      ;;
    -h | --help)
      usage
      exit 0
      ;;
    *)
      usage >&2
      exit 2
      ;;
  esac
done
if [ -n "$from" ] && [ -n "$build" ]; then
  usage >&2
  exit 2
fi

# A RIFF file of the WAVE kind; anything else would leave the game silent.
is_wave() {
  [ -f "$1" ] && [ "$(head -c 4 "$1")" = "RIFF" ] &&
    [ "$(dd if="$1" bs=1 skip=8 count=4 2>/dev/null)" = "WAVE" ]
}

has_tracks() {
  local t
  for t in "${TRACKS[@]}"; do
    [ -f "$1/$t" ] || return 1
  done
}

if [ -z "$from" ]; then
  build=${build:-$QV_ROOT/build/release}
  from=$build/wavebgm
  if ! has_tracks "$from"; then
    [ -f "$build/CMakeCache.txt" ] ||
      fail "no build in $build: build the game first, or name the wave files' folder with --from"
    echo "install-wave-music: rendering the wave music in $build (this takes a while)"
    cmake --build "$build" --target wave-music || fail "rendering the wave music failed"
  fi
fi
for t in "${TRACKS[@]}"; do
  [ -f "$from/$t" ] || fail "$from/$t is missing"
  is_wave "$from/$t" || fail "$from/$t is not a wave file"
done

# Values in the settings file are read with backslash escapes (an absolute path never starts
# with the blank or quote that would need quoting), and '$' starts an environment variable that
# the reader would put in its place, so folders with a '$' in their path are refused.
check_storable() {
  case $1 in
    *'$'*)
      fail "the folder name '$1' cannot be stored in the settings; choose another with --to" ;;
  esac
}

to=${to:-$(xdg_dir "${XDG_DATA_HOME:-}" .local/share)/quillorvane/wavebgm}
check_storable "$to"
mkdir -p "$to" || fail "cannot make the folder $to"
# The game checks the folder by the path stored in its settings, from wherever it was started.
to=$(cd "$to" && pwd -P)
check_storable "$to"
dir_value=${to//\\/\\\\}
dir_value=${dir_value//$'\t'/\\t}
dir_value=${dir_value//$'\n'/\\n}
dir_value=${dir_value//$'\r'/\\r}

for t in "${TRACKS[@]}"; do
  if [ "$from/$t" -ef "$to/$t" ]; then
    continue
  fi
  # Copied beside the target and renamed, so the game never finds half a file.
  tmp=$(mktemp "$to/.$t.XXXXXX")
  if ! cp "$from/$t" "$tmp"; then
    rm -f "$tmp"
    fail "cannot copy $from/$t into $to"
  fi
  chmod 644 "$tmp"
  mv -f "$tmp" "$to/$t"
done

config_dir=$(xdg_dir "${XDG_CONFIG_HOME:-}" .config)/quillorvane
settings=$config_dir/settings.ini
mkdir -p "$config_dir" || fail "cannot make the folder $config_dir"
# Write through a link to the file it names, so a linked settings file stays linked.
if [ -L "$settings" ]; then
  settings=$(readlink -f "$settings")
fi

# Sets the three keys in group [Settings] and leaves every other line as it was. Group and key
# names compare without regard to case, as the game's reader does; a key that appears twice in
# the group keeps only its first line. Missing keys go after the group's last entry, and a
# missing group goes at the end of the file.
update_settings() {
  # Through the environment: awk would take backslashes in a -v value as escapes.
  QV_WAVE_DIR_VALUE=$dir_value awk '
    BEGIN {
      dir = ENVIRON["QV_WAVE_DIR_VALUE"]
      n = 3
      key[1] = "WaveBGMVer";        value[1] = "2"
      key[2] = "WaveBGMDir";        value[2] = dir
      key[3] = "WaveBGMInstallNow"; value[3] = "1"
    }
    function trim(s) { sub(/^[ \t]+/, "", s); sub(/[ \t\r]+$/, "", s); return s }
    function flush_group(   i, last, k) {
      last = count
      while (last > 0 && trim(buf[last]) == "") last--
      for (i = 1; i <= last; i++) print buf[i]
      for (k = 1; k <= n; k++) if (!done[k]) print key[k] "=" value[k]
      for (i = last + 1; i <= count; i++) print buf[i]
      count = 0
    }
    {
      line = $0
      t = trim(line)
      if (t ~ /^\[.*\]$/) {
        if (ingroup) flush_group()
        ingroup = (tolower(trim(substr(t, 2, length(t) - 2))) == "settings")
        if (ingroup) { seen = 1; for (k = 1; k <= n; k++) done[k] = 0 }
        print line
        next
      }
      if (ingroup) {
        eq = index(t, "=")
        if (eq > 0 && t !~ /^[;#]/) {
          name = tolower(trim(substr(t, 1, eq - 1)))
          for (k = 1; k <= n; k++) {
            if (name == tolower(key[k])) {
              if (!done[k]) { buf[++count] = key[k] "=" value[k]; done[k] = 1 }
              next
            }
          }
        }
        buf[++count] = line
        next
      }
      print line
    }
    END {
      if (ingroup) flush_group()
      if (!seen) {
        print "[Settings]"
        for (k = 1; k <= n; k++) print key[k] "=" value[k]
      }
    }
  '
}

tmp=$(mktemp "$(dirname "$settings")/.settings.ini.XXXXXX")
if [ -f "$settings" ]; then
  update_settings <"$settings" >"$tmp" || { rm -f "$tmp"; fail "cannot update $settings"; }
  chmod --reference="$settings" "$tmp" 2>/dev/null || true
else
  update_settings </dev/null >"$tmp" || { rm -f "$tmp"; fail "cannot write $settings"; }
  chmod 644 "$tmp"
fi
mv -f "$tmp" "$settings"

echo "install-wave-music: installed ${TRACKS[*]} into $to"
echo "install-wave-music: set WaveBGMVer=2, WaveBGMDir and WaveBGMInstallNow=1 in $settings"
echo "install-wave-music: the next start of the game switches to wave music"
