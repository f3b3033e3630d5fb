#!/usr/bin/env bash
# Builds the viewer as one web page, build/web/kova.html, with Debian's emscripten: the decoder,
# the player and the text form in WebAssembly, without Qt, the tool or the native tests; and the
# npm package kova-player in build/web/npm.
#   scripts/web.sh                    the page
#   scripts/web.sh --tests            also builds the libraries' tests and runs them under node
#   scripts/web.sh --benchmark DIR    also times the gallery's decodes in WebAssembly beside the
#                                     native build tree DIR (its benchmarks/decode_timing)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir="$root/build/web"
tests=OFF
native=""
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) tests=ON; shift ;;
    --benchmark) native=${2:?--benchmark needs the native build tree}; shift 2 ;;
    *) echo "usage: scripts/web.sh [--tests] [--benchmark NATIVE_BUILD_DIR]" >&2; exit 2 ;;
  esac
done

# The link step loads node modules (acorn, ...) that Debian keeps here.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$dir"
log=$dir/build.log
# -O2, not Release's -O3: decodes in WebAssembly are as fast (the gallery's decode_timing) and the
# module is smaller, which keeps the page under 200 KB gzipped.
if ! { emcmake cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" \
         -DKOVA_BUILD_VIEWER=OFF -DKOVA_BUILD_TOOL=OFF -DKOVA_BUILD_BENCHMARKS=OFF \
         -DKOVA_BUILD_TESTS=$tests -DKOVA_WERROR=ON \
         "-DCMAKE_CROSSCOMPILING_EMULATOR=$(command -v node);--no-experimental-fetch" &&
       cmake --build "$dir"; } >"$log" 2>&1; then
  echo "web: the build failed; the end of $log:" >&2
  grep -E 'error|Error|FAILED' "$log" | head -n 20 | sed 's/^/  /' >&2 || true
  tail -n 15 "$log" | sed 's/^/  /' >&2
  exit 1
fi
echo "web: $dir/kova.html, $(gzip -9c "$dir/kova.html" | wc -c) bytes gzipped"
if command -v npm >/dev/null; then
  (cd "$dir/npm" && npm pack --dry-run --json 2>/dev/null) |
    node -e 'const [p] = JSON.parse(require("fs").readFileSync(0, "utf8"));
             console.log(`npm package: ${p.size} bytes (${p.filename}, from ${process.argv[1]}/npm)`)' "$dir"
fi

if [ "$tests" = ON ]; then
  # Paths are read through emscripten's emulation of the host's files, which knows no FIFOs or
  # devices; the page never reads a path (the browser hands it the file's bytes), so the test of
  # reading paths, FIFOs and devices among them, runs in the native builds only.
  "$root/scripts/ctest.sh" "$dir" --exclude-regex '^LoadDrawingFileTest\.'
fi

if [ -n "$native" ]; then
  echo "Whole decodes at 320x240 (microseconds), WebAssembly under node beside native:"
  join <("$native/benchmarks/decode_timing" "$root/examples") \
    <(node --no-experimental-fetch "$dir/web/decode_timing.js" "$root/examples") |
    awk '{ printf "  %-20s native %10.1f  wasm %10.1f  ratio %5.2f\n", $1, $2, $3, $3 / $2;
           n += 1; log_sum += log($3 / $2) }
         END { if (n) printf "  geometric mean ratio %.2f (goal: within 2)\n", exp(log_sum / n) }'
fi
