#!/usr/bin/env bash
# Runs a Qt Test executable under Wine. Qt Test ends with 0 when cases were
# skipped; here a skipped case makes the run end with 77, which ctest shows
# as skipped, so that a case the Windows build cannot check yet never counts
# as passed. The skipped cases and their reasons are in the output.
# Usage: run_ui_test.sh WINE64 TEST.exe [ARG...]
set -uo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# Into a file, not a pipe: a wineserver the test starts inherits the
# output and outlives it, and a pipe would stay open until it ends.
"$@" >"$log" 2>&1
status=$?
cat "$log"
[ "$status" -eq 0 ] || exit "$status"
if grep -q '^SKIP   : ' "$log"; then
  echo "run_ui_test.sh: $(grep -c '^SKIP   : ' "$log") cases skipped on Windows: the reasons are above"
  exit 77
fi
