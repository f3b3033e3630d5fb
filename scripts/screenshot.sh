#!/usr/bin/env bash
# Draws docs/viewer.png: the viewer's dialog, off screen, showing the clock drawing grown to the
# viewer's 1024-byte limit by a spot under its hub written out 765 times, so that the picture
# shows both a drawing and the largest length the "Size:" box has to show.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" test
CXX=g++ KOVA_TARGETS="kova viewer_qt_tests" "$root/scripts/build.sh" "$root/build" -DKOVA_WERROR=ON \
  -DKOVA_BUILD_TESTS=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
spots=$(for _ in $(seq 765); do printf ' (15, 15)'; done)
sed "s/^# the second hand/Stroke relative=0 points=$spots\n&/" "$root/examples/clock.kvt" >"$work/clock.kvt"
"$root/build/tools/kova/kova" compile "$work/clock.kvt" -o "$work/clock.kva"
[ "$(wc -c <"$work/clock.kva")" -eq 1024 ] || { echo "screenshot: the drawing is not 1024 bytes" >&2; exit 1; }
mkdir -p "$root/docs"
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} KOVA_VIEWER_SCREENSHOT="$root/docs/viewer.png" \
  KOVA_VIEWER_SCREENSHOT_DRAWING="$work/clock.kva" \
  "$root/build/tests/viewer_qt_tests" --gtest_filter='ViewerQt.ShowsTheLengthOfAFullDrawingWhole'
echo "wrote $root/docs/viewer.png"
