#!/usr/bin/env bash
# Runs a build tree's tests: ctest.sh DIR [ctest options...]. Prints ctest's summary (with the
# tests that were skipped); a failure prints every failed test's output too. ctest's whole
# output goes to DIR/ctest.log, and every test's own output (skip reasons included) to
# DIR/Testing/Temporary/LastTest.log.
set -uo pipefail
dir=$1
shift
log=$dir/ctest.log
ctest --test-dir "$dir" --output-on-failure --parallel "$(nproc)" "$@" >"$log" 2>&1
rc=$?
if [ $rc -eq 0 ]; then
  sed -n '/tests passed/,$p' "$log"
else
  grep -vE '^ +Start +[0-9]+: |Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log"
fi
echo "(ctest's whole output: $log)"
exit $rc
