#!/usr/bin/env bash
# Runs ctest on a build folder and says how many tests were skipped and
# which: a skipped test checked nothing, so it must not pass unseen.
# Usage: source scripts/ctest.sh; run_ctest BUILD_FOLDER [ctest arguments...]
# Adds each skipped test to SKIPPED_TESTS ("folder: name").
SKIPPED_TESTS=()
run_ctest() {
  local dir=$1; shift
  local log
  log=$(mktemp)
  local status=0
  ctest --test-dir "$dir" --output-on-failure "$@" | tee "$log" || status=$?
  local name
  while IFS= read -r name; do
    SKIPPED_TESTS+=("$dir: $name")
  done < <(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$log")
  rm -f "$log"
  return "$status"
}

# The closing count of a run: every skipped test by name, with where ctest
# kept its reason.
report_skipped_tests() {
  if [ ${#SKIPPED_TESTS[@]} -eq 0 ]; then
    echo "== no test was skipped"
    return
  fi
  echo "== ${#SKIPPED_TESTS[@]} tests skipped (their reasons are in <folder>/Testing/Temporary/LastTest.log):"
  printf '   %s\n' "${SKIPPED_TESTS[@]}"
}
