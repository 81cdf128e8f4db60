#!/usr/bin/env bash
# Re-extracts po/quillorvane.pot from the sources and merges it into every language's .po
# (new texts come in untranslated, changed ones marked fuzzy: translate them, remove the fuzzy
# mark, and run this again). Needs gettext.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
source "$here/extract.sh"

fresh=$(mktemp)
trap 'rm -f "$fresh" "$fresh.po"' EXIT
extract_pot "$root" "$fresh"
# Keep the file (and its date) when nothing but the date changed.
if [ ! -f "$here/quillorvane.pot" ] || ! cmp -s <(undated "$fresh") <(undated "$here/quillorvane.pot"); then
  cp "$fresh" "$here/quillorvane.pot"
  echo "po/quillorvane.pot updated"
fi
for lang in $(grep -v '^#' "$here/LINGUAS"); do
  # Written through -o, so the file takes msgmerge's own layout (the check compares it).
  msgmerge --quiet --add-location=file -o "$fresh.po" "$here/$lang.po" "$here/quillorvane.pot"
  cmp -s "$fresh.po" "$here/$lang.po" || { cp "$fresh.po" "$here/$lang.po"; echo "po/$lang.po updated"; }
  rm -f "$fresh.po"
  msgfmt --check --statistics -o /dev/null "$here/$lang.po"
done
