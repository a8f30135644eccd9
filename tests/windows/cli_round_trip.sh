#!/usr/bin/env bash
# The command line's round trip on Windows semantics, under Wine: apply, then
# rollback, on a folder of accented names, and every name comes back.
# Usage: cli_round_trip.sh WINE64 GLYPHWASH_EXE
set -euo pipefail
wine64=$1
exe=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Wine's Z: drive is the Linux root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# A copy of the program with its own table beside it: the default one with a
# line on top that turns "q" into "Q", so that one rename changes only the
# letter case. The table is the one beside the program, as on Windows.
mkdir "$work/bin" "$work/appdata" "$work/names"
cp "$exe" "$work/bin/glyphwash.exe"
{ printf '\xef\xbb\xbfQ=q\n'; sed '1s/^\xef\xbb\xbf//' "$(dirname "$exe")/glyphwash.ini"; } \
  >"$work/bin/glyphwash.ini"
appdata=$(windows_path "$work/appdata")

# Accented names, a folder among them, a case-only rename (quiz.txt ->
# Quiz.txt), and two names that differ only by case once Été.txt becomes
# Ete.txt beside ete.txt: one name to Windows, so that rename must not happen.
# (Names differing only by case cannot both exist on Windows to begin with;
# Wine's Linux disk would allow it, which would test nothing Windows does.)
originals=(café.txt "Ärger über Öl.txt" Ñandú quiz.txt Été.txt ete.txt plain.txt)
for name in "${originals[@]}"; do
  if [ "$name" = Ñandú ]; then mkdir "$work/names/$name"; else : >"$work/names/$name"; fi
done

# Wine reports a case-only rename as done but may keep the old letter case on
# the Linux disk beneath it, so that one name is compared ignoring case; only
# real Windows shows its new case. Every other name is compared exactly.
names_in() { (cd "$1" && LC_ALL=C ls -A | sed 's/^Quiz\.txt$/quiz.txt/' | LC_ALL=C sort); }
expected() { printf '%s\n' "$@" | sed 's/^Quiz\.txt$/quiz.txt/' | LC_ALL=C sort; }

# Wine sets LOCALAPPDATA from its own profile, whatever the Linux
# environment says, so it is set inside the Windows process tree.
run() {
  (cd "$work" && "$wine64" cmd /c "set LOCALAPPDATA=$appdata&& $(windows_path "$work/bin/glyphwash.exe") $*")
}

# Every rename but Été.txt -> Ete.txt, which must fail (exit status 1) and
# leave Été.txt as it was.
status=0
run apply "$(windows_path "$work/names")" >"$work/apply.out" 2>&1 || status=$?
after=$(names_in "$work/names")
renamed=$(expected cafe.txt "Arger uber Ol.txt" Nandu Quiz.txt Été.txt ete.txt plain.txt)
if [ "$status" != 1 ] || [ "$after" != "$renamed" ]; then
  echo "apply exited $status:"; cat "$work/apply.out"; echo "names after apply:"; echo "$after"
  exit 1
fi
# The record is in the LOCALAPPDATA given, not in Wine's profile.
[ -s "$work/appdata/glyphwash/glyphwash.log" ] || { echo "no log in LOCALAPPDATA"; exit 1; }

# A relative FOLDER, against the working folder Wine gives from the Linux one:
# it must name the same record.
run rollback names || { echo "rollback failed"; exit 1; }
after=$(names_in "$work/names")
if [ "$after" != "$(expected "${originals[@]}")" ]; then
  echo "names not restored:"; echo "$after"; exit 1
fi
echo "round trip: every name restored"
