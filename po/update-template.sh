#!/usr/bin/env bash
# Makes po/glyphwash.pot, the template of every translation, from the
# program's sources with xgettext (Debian's gettext package).
#   po/update-template.sh            writes po/glyphwash.pot
#   po/update-template.sh --check    fails when the committed template is not
#                                    what the sources make now (a ctest test)
# Then bring each translation up to date: msgmerge --update po/LANG.po po/glyphwash.pot
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
cd "$source_dir"

# Every source of the program: not the tests, the benchmarks or the fuzzers,
# whose texts no user reads. Sorted, so that the template's order is the same
# on every machine.
sources() {
  find app cli platform renamelist renaming util -name '*.cpp' -o -name '*.h' |
    grep -v '_test\.cpp$' | LC_ALL=C sort
}

# The marks of util/translation.h and util/QtTranslation.h; every text may
# hold Qt-style %1 placeholders, which msgfmt --check then verifies. Files
# without line numbers: a line added above a text changes no template.
template() {
  local keyword flags=()
  for keyword in Tr TrU8 QTr TrLater; do flags+=(--keyword="$keyword" --flag="$keyword:1:qt-format"); done
  for keyword in TrC TrCU8 QTrC; do flags+=(--keyword="$keyword:1c,2" --flag="$keyword:2:qt-format"); done
  for keyword in TrN TrNU8 QTrN; do
    flags+=(--keyword="$keyword:1,2" --flag="$keyword:1:qt-format" --flag="$keyword:2:qt-format")
  done
  sources | xgettext --files-from=- --output=- --language=C++ --qt --from-code=UTF-8 \
    --keyword= "${flags[@]}" --add-comments=TRANSLATORS: --add-location=file \
    --package-name=glyphwash --msgid-bugs-address="$(contact)" --width=100 |
    # The date would change the file at every run; the title says what it is.
    sed -e '/^"POT-Creation-Date: /d' \
        -e '1s/.*/# The texts of Glyphwash to translate (po\/update-template.sh makes this file)./' \
        -e "2s/.*/# Copyright (C) 2026 Korvane./"
}

contact() {
  sed -n 's/^Upstream-Contact: *//p' data/packaging/copyright | head -n 1
}

if [ "${1:-}" = --check ]; then
  if ! diff -u po/glyphwash.pot <(template); then
    echo "po/glyphwash.pot is not what the sources make: run po/update-template.sh" >&2
    echo "and msgmerge --update po/LANG.po po/glyphwash.pot for each language in po/LINGUAS" >&2
    exit 1
  fi
  exit 0
fi
template > po/glyphwash.pot.new
mv po/glyphwash.pot.new po/glyphwash.pot
echo "po/glyphwash.pot: $(grep -c '^msgid ' po/glyphwash.pot) texts (the first is the header)"
