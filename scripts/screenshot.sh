#!/usr/bin/env bash
# Draws docs/viewer.png: the viewer's dialog showing the bundled example drawing, off screen.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build"
mkdir -p "$root/docs"
QT_QPA_PLATFORM=offscreen KOVA_VIEWER_SCREENSHOT="$root/docs/viewer.png" \
  "$root/build/tests/viewer_qt_tests" --gtest_filter='ViewerQt.ShowsAStillDrawing*'
echo "wrote $root/docs/viewer.png"
