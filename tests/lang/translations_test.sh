#!/usr/bin/env bash
# Every text a player reads has its English translation: each text marked with Tr or TrMark in the
# game's sources has a translated, non-fuzzy entry in po/en.po, and no Japanese string literal is
# left outside Tr or TrMark unless tests/lang/untranslated_literals.txt lists it (texts that are no
# messages to the player: file contents, font names).
# Usage: translations_test.sh SOURCE_DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

cd "$src"
# The game's own rooms; the build's tools (gen/, fuzz/, bench/) show nothing to a player.
rooms=()
for room in app lang kit menus library import play practice update classic tools gamestate screens; do
  [ -d "$room" ] && rooms+=("$room")
done
find "${rooms[@]}" \( -name '*.cpp' -o -name '*.h' \) | LC_ALL=C sort > "$work/files"

status=0
xgettext --from-code=UTF-8 --language=C++ --keyword=Tr --keyword=TrMark --keyword=TrFormat --no-wrap --no-location \
  -f "$work/files" -o "$work/marked.pot" 2> "$work/xgettext.txt" || { cat "$work/xgettext.txt" >&2; exit 1; }
# msgcmp fails on a marked text without a translation in po/en.po (and on a fuzzy one).
if [ -s "$work/marked.pot" ] && ! msgcmp po/en.po "$work/marked.pot" 2> "$work/msgcmp.txt"; then
  echo "Texts without an English translation in po/en.po:" >&2
  cat "$work/msgcmp.txt" >&2
  status=1
fi

# And every entry of po/en.po still belongs to a text of the sources (none left behind).
if [ -s "$work/marked.pot" ] && ! msgcmp --use-untranslated "$work/marked.pot" po/en.po 2> "$work/stale.txt"; then
  echo "Entries of po/en.po that no source text uses any more:" >&2
  cat "$work/stale.txt" >&2
  status=1
fi

perl "$src/tests/lang/loose_literals.pl" $(cat "$work/files") > "$work/loose-all.txt"
grep -v '^#' tests/lang/untranslated_literals.txt | grep -v '^$' > "$work/allowed.txt" || true
# A listed line is "FILE: TEXT"; the line number is left out so edits elsewhere in the file keep it.
sed -E 's/^([^:]+):[0-9]+: /\1: /' "$work/loose-all.txt" | LC_ALL=C sort -u > "$work/loose.txt"
LC_ALL=C sort -u "$work/allowed.txt" > "$work/allowed-sorted.txt"
LC_ALL=C comm -23 "$work/loose.txt" "$work/allowed-sorted.txt" > "$work/unmarked.txt"
if [ -s "$work/unmarked.txt" ]; then
  echo "Japanese texts outside Tr (mark them, or list them in tests/lang/untranslated_literals.txt):" >&2
  cat "$work/unmarked.txt" >&2
  status=1
fi
exit $status
