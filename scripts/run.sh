#!/usr/bin/env bash
# The main job: set up, build, and open the viewer on a bundled example drawing. Without a
# display the examples are rendered to images with kova render instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" run
# The tree and compiler options of test.sh's g++ build, so that either script reuses what the
# other built; only the viewer and kova are built here, without the tests and benchmarks.
CXX=g++ KOVA_TARGETS="kova-viewer kova" "$root/scripts/build.sh" "$root/build" -DKOVA_WERROR=ON \
  -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCHMARKS=OFF

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$root/build/viewer/kova-viewer" "$root/examples/clock.kva"
fi

out="$root/build/rendered"
mkdir -p "$out"
echo "No display found: rendering the bundled examples into $out with kova render instead."
"$root/build/tools/kova/kova" render "$root"/examples/*.kva -o "$out" --format png --scale 2
ls "$out"
