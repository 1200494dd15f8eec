#!/usr/bin/env bash
# Draws the application icon and writes every size and packaging form into icons/.
# Run by hand when the icon changes; its output is committed.
set -euo pipefail
cd "$(dirname "$0")/../icons"
convert -size 1024x1024 xc:none -fill '#000000' -draw 'roundrectangle 0,0 1023,1023 200,200' \
  -fill none -stroke '#f5c542' -strokewidth 90 -draw 'circle 512,480 512,210' \
  -stroke '#f5c542' -strokewidth 90 -draw 'line 600,640 800,860' master.png
for s in 32 64 128 256 512; do convert master.png -resize ${s}x${s} -strip png-$s.png; done
cp png-32.png 32x32.png
cp png-128.png 128x128.png
cp png-256.png 128x128@2x.png
cp png-256.png 256x256.png
cp png-512.png icon.png
# Windows: the sizes Explorer and the title bar ask for, each drawn from the 256-pixel image.
convert png-256.png -define icon:auto-resize=256,48,32,16 icon.ico
# icns: the magic, the total length, then typed PNG entries (ic07 128, ic08 256, ic09 512, ic11 32@2x=64... ic12 is 64).
entry() { printf '%s' "$1"; printf '%08x' $(( $(stat -c %s "$2") + 8 )) | xxd -r -p; cat "$2"; }
{ entry ic07 png-128.png; entry ic08 png-256.png; entry ic09 png-512.png; entry ic12 png-64.png; } > body.bin
{ printf 'icns'; printf '%08x' $(( $(stat -c %s body.bin) + 8 )) | xxd -r -p; cat body.bin; } > icon.icns
rm -f body.bin master.png png-*.png
