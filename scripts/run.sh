#!/usr/bin/env bash
# The main job: set up, build, and show the bundled example drawing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
"$root/build/tools/kova/kova" info "$root/examples/stroke-and-circle.kva"
