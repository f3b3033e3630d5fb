#!/usr/bin/env bash
# Builds the viewer as one web page, build/web/kova.html, with Debian's emscripten: the decoder,
# the player and the text form in WebAssembly, without Qt, the tool or the native tests.
#   scripts/web.sh                 the page
#   scripts/web.sh --tests         the page and the libraries' tests, run by node under ctest
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/web"
tests=OFF
[ "${1:-}" = "--tests" ] && tests=ON
# The link step loads node modules (acorn, ...) that Debian keeps here.
export NODE_PATH=/usr/share/nodejs
emcmake cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DKOVA_BUILD_VIEWER=OFF -DKOVA_BUILD_TOOL=OFF -DKOVA_BUILD_BENCHMARKS=OFF \
  -DKOVA_BUILD_TESTS=$tests -DKOVA_WERROR=ON \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" >/dev/null
cmake --build "$dir" --parallel
echo "web: $dir/kova.html ($(gzip -9c "$dir/kova.html" | wc -c) bytes gzipped)"
