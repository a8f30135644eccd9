#!/usr/bin/env bash
# The translations' check (ctest: translation_check):
# - po/glyphwash.pot is what xgettext makes from the sources now;
# - every language of po/LINGUAS has each text of the template translated,
#   none fuzzy and none obsolete (that is, its file was merged with the
#   template: msgmerge --update po/LANG.po po/glyphwash.pot), and passes
#   msgfmt --check (placeholders, plural forms, the header).
set -uo pipefail
po_dir=$(cd "$(dirname "$0")" && pwd)
failed=0

"$po_dir/update-template.sh" --check || failed=1

for lang in $(grep -v '^#' "$po_dir/LINGUAS"); do
  po="$po_dir/$lang.po"
  if [ ! -f "$po" ]; then
    echo "po/LINGUAS names $lang, but po/$lang.po is missing" >&2
    failed=1
    continue
  fi
  if ! msgfmt --check --output-file=/dev/null "$po"; then
    echo "po/$lang.po fails msgfmt --check" >&2
    failed=1
  fi
  # What the file would be merged with the template: new texts come out
  # untranslated or fuzzy, texts the sources no longer have obsolete.
  merged=$(msgmerge --quiet --no-fuzzy-matching --output-file=- "$po" "$po_dir/glyphwash.pot") || {
    failed=1
    continue
  }
  statistics=$(msgfmt --statistics --output-file=/dev/null - <<<"$merged" 2>&1)
  if grep -qE 'fuzzy|untranslated' <<<"$statistics"; then
    echo "po/$lang.po is not complete for the template: $statistics" >&2
    msgattrib --only-fuzzy --no-obsolete <<<"$merged" | grep '^msgid' | head -n 5 >&2
    msgattrib --untranslated --no-obsolete <<<"$merged" | grep '^msgid' | head -n 5 >&2
    failed=1
  fi
  if grep -q '^#~' <<<"$merged"; then
    echo "po/$lang.po has texts the template no longer has (obsolete): remove them" >&2
    grep '^#~ msgid' <<<"$merged" | head -n 5 >&2
    failed=1
  fi
done
exit $failed
