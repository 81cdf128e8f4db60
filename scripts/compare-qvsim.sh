#!/usr/bin/env bash
# Plays every committed replay (and a few runs from chosen starts) with two builds of qvsim and
# compares their whole reports, the play field's state digest every 10 ticks included. Use it
# to show that a change to the game core changes nothing that runs.
#
#   scripts/compare-qvsim.sh OLD_QVSIM NEW_QVSIM [STAGE_SET]
#
# STAGE_SET defaults to the new build's stages/std.qvl. Replays recorded on another stage file
# (a fixture for the replay reader, say) are skipped. Exits 0 when every run agrees.
set -u
old=${1:?usage: compare-qvsim.sh OLD_QVSIM NEW_QVSIM [STAGE_SET]}
new=${2:?usage: compare-qvsim.sh OLD_QVSIM NEW_QVSIM [STAGE_SET]}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
set_file=${3:-$(cd "$(dirname "$new")/../.." && pwd)/stages/std.qvl}
[ -f "$set_file" ] || { echo "compare: no stage set at $set_file"; exit 2; }
work=$(mktemp -d /tmp/qv-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

runs=0 differ=0 skipped=0
compare() {  # compare NAME ARGS...
  local name=$1
  shift
  "$old" run "$@" --quiet >"$work/old.json" 2>"$work/old.err"
  local old_rc=$?
  "$new" run "$@" --quiet >"$work/new.json" 2>"$work/new.err"
  local new_rc=$?
  runs=$((runs + 1))
  if [ $old_rc -ne $new_rc ] || ! cmp -s "$work/old.json" "$work/new.json"; then
    differ=$((differ + 1))
    echo "DIFFER  $name (exit $old_rc / $new_rc)"
    diff <(python3 -m json.tool "$work/old.json" 2>/dev/null || cat "$work/old.json") \
         <(python3 -m json.tool "$work/new.json" 2>/dev/null || cat "$work/new.json") | head -20
  else
    local digests
    digests=$(python3 -c 'import json,sys; print(len(json.load(open(sys.argv[1]))["digests"]))' \
      "$work/new.json" 2>/dev/null || echo "?")
    echo "same    $name ($digests digests)"
  fi
}

crc=$(python3 -c 'import sys,zlib; print("%08X" % zlib.crc32(open(sys.argv[1],"rb").read()))' "$set_file")
while IFS= read -r replay; do
  if ! grep -qi "^stage-crc32: *$crc" "$replay"; then
    skipped=$((skipped + 1))
    continue
  fi
  compare "${replay#$root/}" "$set_file" --replay "$replay" --digest-every 10
done < <(find "$root/assets" "$root/tests" -name '*.qvr' -not -path '*/build/*' | sort)

# Starts that replays do not cover alone: the title, and a stage with the lives given.
compare "title, 3000 ticks" "$set_file" --title --ticks 3000 --digest-every 10
compare "stage 2 lives 0, 3000 ticks" "$set_file" --stage 2 --lives 0 --ticks 3000 --digest-every 10
compare "stage 5 lives 4, 3000 ticks" "$set_file" --stage 5 --lives 4 --ticks 3000 --digest-every 10

echo "compare: $runs runs, $differ differ, $skipped replays of other stage files skipped"
[ $differ -eq 0 ]
