#!/usr/bin/env bash
# Builds the Debian packages kova, kova-viewer and libkova-dev from a release build:
#   package.sh [DIR]   (default build-deb/), leaving DIR/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-deb}
mkdir -p "$dir" && dir=$(cd "$dir" && pwd)
"$root/scripts/build.sh" "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DKOVA_WERROR=ON -DKOVA_BUILD_TESTS=OFF -DKOVA_BUILD_BENCHMARKS=OFF
rm -f "$dir"/*.deb
(cd "$dir" && cpack -G DEB >"$dir/cpack.log" 2>&1) ||
  { echo "package: cpack failed; the end of $dir/cpack.log:" >&2; tail -n 15 "$dir/cpack.log" >&2; exit 1; }
ls "$dir"/*.deb
