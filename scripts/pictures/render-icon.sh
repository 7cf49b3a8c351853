#!/usr/bin/env bash
# Renders the program's icon, gui/icons/pu3merge.svg, into the PNG files of the window icon
# (gui/icons/pu3merge-SIZE.png, a Qt resource) and the Windows icon of the executables and the
# installer (gui/icons/pu3merge.ico). The rendered files are kept in the tree beside the drawing,
# so that a build needs neither renderer; run this after a change to the drawing.
. "$(dirname "$0")/../lib.sh"
cd "$root"
install_missing librsvg2-bin imagemagick optipng
cd gui/icons

sizes=(16 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  rsvg-convert -w "$size" -h "$size" pu3merge.svg -o "pu3merge-$size.png"
  optipng -quiet -o7 -strip all "pu3merge-$size.png"
done
# The sizes that Windows shows; it takes the 256-pixel picture as PNG, the smaller ones as
# bitmaps.
/usr/bin/convert pu3merge-{16,24,32,48,64,256}.png pu3merge.ico
ls -l pu3merge.ico pu3merge-*.png
