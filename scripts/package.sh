#!/usr/bin/env bash
# Builds the Debian packages kova, kova-viewer and libkova-dev from a release build:
#   package.sh [DIR]   (default build-deb/), leaving DIR/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-deb}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKOVA_WERROR=ON -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$dir" --parallel
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
ls "$dir"/*.deb
