#!/usr/bin/env bash
# Renders the example drawings into docs/gallery/ (a PNG for a still drawing, a GIF for an
# animation, at twice the size of the default 160x120 screen), draws the contact sheets of the
# drawings named in sheets below, and rewrites the gallery table of README.md between its two gallery markers.
#   scripts/gallery.sh            build, then render with the built kova
#   KOVA=path/to/kova scripts/gallery.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# KOVA names a kova binary to use instead of building one.
if [ -z "${KOVA:-}" ]; then
  "$root/scripts/setup.sh" run
  KOVA_TARGETS=kova "$root/scripts/build.sh" "$root/build"
fi
kova=${KOVA:-"$root/build/tools/kova/kova"}
out="$root/docs/gallery"
mkdir -p "$out"
rm -f "$out"/*.png "$out"/*.gif

table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
  echo "| | Drawing | |"
  echo "|---|---|---|"
} >"$table"
for source in "$root"/examples/*.kvt; do
  name=$(basename "$source" .kvt)
  drawing="$root/examples/$name.kva"
  extension=png
  grep -q '^Animation' "$source" && extension=gif
  orientation=()
  grep -q 'portrait=1' "$source" && orientation=(--portrait)
  "$kova" render "$drawing" -o "$out/$name.$extension" --scale 2 "${orientation[@]}"
  # The first comment line of a source says what the drawing shows.
  caption=$(grep -m1 '^#' "$source" | sed 's/^# *//')
  size=$(wc -c <"$drawing")
  echo "| ![$name](docs/gallery/$name.$extension) | [\`$name\`](examples/$name.kvt), $size bytes | $caption |" >>"$table"
done

# Contact sheets: every screen preset in both orientations and every colour depth.
sheets=(clock house)
for name in "${sheets[@]}"; do
  "$kova" sheet "$root/examples/$name.kva" -o "$out/$name-sheet.png"
done

awk -v table="$table" '
  /<!-- gallery -->/ { print; while ((getline line < table) > 0) print line; skipping = 1; next }
  /<!-- \/gallery -->/ { skipping = 0 }
  !skipping { print }
' "$root/README.md" >"$root/README.md.new"
mv "$root/README.md.new" "$root/README.md"
echo "gallery: $(ls "$out" | wc -l) images in docs/gallery"
