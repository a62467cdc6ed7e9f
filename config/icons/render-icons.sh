#!/bin/sh
# Renders the program's icon PNGs from velmora-player.svg with gdk-pixbuf's SVG loader.
set -eu
cd "$(dirname "$0")"
for size in 32 128 256; do
  gdk-pixbuf-thumbnailer -s "$size" velmora-player.svg "velmora-player-$size.png"
done
