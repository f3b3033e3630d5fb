#!/usr/bin/env bash
# Every test, twice: a g++ build and a clang build with address and undefined behaviour
# sanitizers. Warnings are errors in both.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)

echo "== g++ build"
CXX=g++ "$root/scripts/build.sh" "$root/build-test" -DKOVA_WERROR=ON
ctest --test-dir "$root/build-test" --output-on-failure --parallel "$jobs"

echo "== clang build with sanitizers"
CXX=clang++ "$root/scripts/build.sh" "$root/build-sanitize" -DKOVA_WERROR=ON -DKOVA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs"
