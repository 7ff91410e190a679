#!/usr/bin/env bash
# Renders the program's icon (data/icons/hicolor/scalable/apps/org.dralvo.Dralvo.svg) into the PNG sizes
# that are checked in beside it. Run after changing the drawing; needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/../data/icons/hicolor"
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" scalable/apps/org.dralvo.Dralvo.svg -o "${size}x${size}/apps/org.dralvo.Dralvo.png"
done
