#!/usr/bin/env bash
# Fails when a folder includes a platform library's headers outside the places allowed:
# wx only in app/, SDL only in audio/ and input/, fluidsynth only in audio/, Pango and
# Cairo only in plexa/'s text files (and app/, which presents through Cairo). Core folders
# also never include a folder above them.
set -u
src=${1:?usage: check_layering.sh SRC_DIR}
fail=0

check() {  # check FOLDER PATTERN WHAT [FILE-GLOB-ALLOWED]
  local folder=$1 pattern=$2 what=$3 allowed=${4:-}
  [ -d "$src/$folder" ] || return 0
  while IFS= read -r hit; do
    file=${hit%%:*}
    if [ -n "$allowed" ]; then
      case "$(basename "$file")" in $allowed) continue ;; esac
    fi
    echo "layering: $what header in $folder/: $hit"
    fail=1
  done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" "$src/$folder" 2>/dev/null | sed "s|^$src/||")
}

for f in base geometry stage plexa audio input field game; do
  check "$f" 'wx/' 'wxWidgets'
done
for f in base geometry stage plexa field game; do
  check "$f" 'SDL|SDL2/' 'SDL'
  check "$f" 'fluidsynth' 'fluidsynth'
done
for f in base geometry stage audio input field game; do
  check "$f" 'pango|cairo|fontconfig' 'Pango/Cairo'
done
check plexa 'pango|cairo|fontconfig' 'Pango/Cairo' 'Text*'

# Dependency direction: a folder never includes one that sits above it.
order=(base geometry stage plexa audio input field game app)
declare -A allowed_deps=(
  [base]="base"
  [geometry]="base geometry"
  [stage]="base stage"
  [plexa]="base plexa"
  [audio]="base audio"
  [input]="base input"
  [field]="base geometry stage plexa audio input field game"
  [game]="base geometry stage plexa audio input field game"
)
for f in "${!allowed_deps[@]}"; do
  [ -d "$src/$f" ] || continue
  for other in "${order[@]}"; do
    case " ${allowed_deps[$f]} " in *" $other "*) continue ;; esac
    while IFS= read -r hit; do
      echo "layering: $f/ must not include $other/: ${hit#$src/}"
      fail=1
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"$other/" "$src/$f" 2>/dev/null)
  done
done

if [ $fail -eq 0 ]; then echo "layering: ok"; fi
exit $fail
