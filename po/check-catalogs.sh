#!/usr/bin/env bash
# Fails when the catalogs are out of date with the sources: the template differs from a fresh
# extraction, a language's .po was not merged with it, or a text is untranslated or fuzzy.
# (po/update-catalogs.sh brings them up to date.)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
source "$here/extract.sh"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
extract_pot "$root" "$work/fresh.pot"
if ! diff -u <(undated "$here/quillorvane.pot") <(undated "$work/fresh.pot") >"$work/diff"; then
  echo "po/quillorvane.pot is out of date with the sources; run po/update-catalogs.sh:"
  cat "$work/diff"
  status=1
fi
for lang in $(grep -v '^#' "$here/LINGUAS"); do
  po="$here/$lang.po"
  # Every text of the sources is there, translated and not fuzzy.
  if ! msgcmp "$po" "$work/fresh.pot" 2>"$work/cmp"; then
    echo "po/$lang.po lacks translations:"
    cat "$work/cmp"
    status=1
  fi
  fuzzy=$(msgattrib --only-fuzzy --no-obsolete "$po")
  if [ -n "$fuzzy" ]; then
    echo "po/$lang.po has fuzzy entries:"
    echo "$fuzzy"
    status=1
  fi
  empty=$(msgattrib --untranslated --no-obsolete "$po" | grep -c '^msgid ' || true)
  if [ "$empty" -gt 0 ]; then
    echo "po/$lang.po has untranslated entries"
    msgattrib --untranslated --no-obsolete "$po"
    status=1
  fi
  # Merged with the current template: what msgmerge would write is what is there.
  msgmerge --quiet --add-location=file -o "$work/$lang.po" "$po" "$here/quillorvane.pot"
  if ! diff -u "$po" "$work/$lang.po" >"$work/diff"; then
    echo "po/$lang.po is not merged with the template; run po/update-catalogs.sh:"
    cat "$work/diff"
    status=1
  fi
  msgfmt --check -o /dev/null "$po" || status=1
done
exit $status
