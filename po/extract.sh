#!/usr/bin/env bash
# Shared by update-catalogs.sh and check-catalogs.sh: extract_pot ROOT OUT writes the template
# of every text the programs show, from the C++ sources of the game and the editor (the
# keyword Tr), the desktop entries, the stage files' types and the metainfo. Locations name the
# file only, so that moving code within a file leaves the catalogs as they are. The template
# names no address for reports: the sources ship none (the home page is a build option).
extract_pot() {
  local root=$1 out=$2 tmp
  tmp=$(mktemp -d)
  (cd "$root" && find src editapp -name '*.cpp' -o -name '*.h' | LC_ALL=C sort) >"$tmp/files"
  (cd "$root" && xgettext --from-code=UTF-8 --language=C++ -k --keyword=Tr \
    --add-comments=TRANSLATORS: --add-location=file --package-name=quillorvane \
    --msgid-bugs-address= \
    --files-from="$tmp/files" -o "$tmp/code.pot")
  (cd "$root" && xgettext --language=Desktop --add-location=file \
    -o "$tmp/desktop.pot" packaging/jp.veldrin.quillorvane.desktop.in \
    packaging/jp.veldrin.quillorvane.editor.desktop.in)
  (cd "$root" && xgettext --its=/usr/share/gettext/its/metainfo.its --add-location=file \
    -o "$tmp/metainfo.pot" packaging/jp.veldrin.quillorvane.metainfo.xml.in)
  (cd "$root" && xgettext --its=/usr/share/gettext/its/shared-mime-info.its --add-location=file \
    -o "$tmp/mime.pot" packaging/jp.veldrin.quillorvane.mime.xml.in)
  msgcat --use-first --add-location=file "$tmp/code.pot" "$tmp/desktop.pot" "$tmp/metainfo.pot" \
    "$tmp/mime.pot" \
    | sed -e 's/^"Content-Type: text\/plain; charset=CHARSET\\n"$/"Content-Type: text\/plain; charset=UTF-8\\n"/' \
    >"$out"
  rm -rf "$tmp"
}

# The template without its creation date, for comparing.
undated() {
  grep -v '^"POT-Creation-Date: ' "$1"
}
