#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the PNG sizes of the program icon from orvane.svg (needs rsvg-convert
# from librsvg2-bin). The PNGs are kept in the repository beside the SVG, so
# that building needs no image tool; run this again after changing the SVG.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
for size in 16 22 24 32 48 64 128 256 512; do
  rsvg-convert -w "$size" -h "$size" "$here/orvane.svg" -o "$here/orvane-$size.png"
done
