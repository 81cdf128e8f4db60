#!/bin/sh
# Writes the golden frames' digests (tests/golden/frames.txt) afresh from the code as it is and
# prints which frames changed. Only for changes to the drawing that are meant: look at the new
# pictures of the changed frames (written as PNG files into the folder printed at the end), then
# commit the table with a message that says why they changed.
#
# usage: tests/golden/renew.sh [BUILD-DIR]   (default build/release, configured already)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
pngs="$build/tests/golden-new"
log="$build/tests/golden-renew.log"

cmake --build "$build" --target golden_frames >/dev/null
rm -rf "$pngs"
if ! QV_GOLDEN_RENEW=1 QV_GOLDEN_PNG_DIR="$pngs" \
    ctest --test-dir "$build" -R '^golden_frames$' -V >"$log" 2>&1; then
  cat "$log"
  echo "renew.sh: the frames could not all be drawn; the table is left as it was" >&2
  exit 1
fi
sed -n 's/^[0-9]*: golden: //p' "$log"
if [ -d "$pngs" ]; then
  echo "the new pictures: $pngs"
fi
