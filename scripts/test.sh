#!/usr/bin/env bash
# Every test, twice: a g++ build and a clang build with address and undefined behaviour
# sanitizers; between them, a build of the libraries alone. Warnings are errors in all three.
# Then a minute of fuzzing of every libFuzzer target, the WebAssembly build and the page.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
step() { echo "== $*"; }

step "g++ build (build/, shared with run.sh)"
CXX=g++ "$root/scripts/build.sh" "$root/build" -DKOVA_WERROR=ON -DKOVA_BUILD_TESTS=ON \
  -DKOVA_BUILD_BENCHMARKS=ON
"$root/scripts/ctest.sh" "$root/build"

step "the libraries alone: no viewer, tool, tests or benchmarks, and none of their packages"
"$root/scripts/build.sh" "$root/build-core" -DKOVA_WERROR=ON -DKOVA_BUILD_VIEWER=OFF \
  -DKOVA_BUILD_TOOL=OFF -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCHMARKS=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON -DCMAKE_DISABLE_FIND_PACKAGE_GIF=ON \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON

step "clang build with sanitizers"
CC=clang CXX=clang++ "$root/scripts/build.sh" "$root/build-sanitize" -DKOVA_WERROR=ON -DKOVA_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  "$root/scripts/ctest.sh" "$root/build-sanitize"

step "the decoder on an emulated Cortex-M4: frame hashes against the g++ build"
"$root/embedded/firmware_test.sh" "$root/build"

step "fuzzing: each target for 60 seconds"
"$root/scripts/fuzz.sh" 60

step "WebAssembly build: the page, the libraries' tests under node, decode speed beside native"
"$root/scripts/web.sh" --tests --benchmark "$root/build"
step "the page, and the npm package kova-player in Node and chromium, against kova render"
KOVA_BINARY="$root/build/tools/kova/kova" npm --prefix "$root/web" test
# The packages' test needs root and debootstrap (a fresh root is made for it).
if [ "$(id -u)" -eq 0 ] && command -v debootstrap >/dev/null; then
  step "the Debian packages, installed in a fresh Debian 12 root"
  "$root/scripts/package-check.sh"
fi
