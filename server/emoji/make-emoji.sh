#!/usr/bin/env bash
# Makes the small emoji pictures that ship with the demo server (ImageMagick).
# Run from anywhere; the pictures are written beside this script and committed.
set -euo pipefail
cd "$(dirname "$0")"

face() {  # name, fill colour, extra draw commands for eyes and mouth
  local name=$1 fill=$2 features=$3
  convert -size 64x64 xc:none -fill "$fill" -stroke '#b45309' -strokewidth 2 \
    -draw 'circle 32,32 32,3' -stroke '#3f2d14' -strokewidth 3 -fill none \
    -draw "$features" -strip "PNG32:$name.png"
}

face 微笑 '#fcd34d' 'point 22,25 point 42,25 arc 18,28 46,48 20,160'
face 大笑 '#fcd34d' 'line 18,22 26,26 line 46,22 38,26 fill #7f1d1d ellipse 32,40 13,9 0,180'
face 难过 '#fde68a' 'point 22,26 point 42,26 arc 20,40 44,56 200,340'
face 惊讶 '#fcd34d' 'circle 22,25 22,28 circle 42,25 42,28 circle 32,44 32,50'
face 生气 '#f87171' 'line 16,20 27,26 line 48,20 37,26 line 22,46 42,46'

convert -size 64x64 xc:none -fill '#ef4444' -stroke '#991b1b' -strokewidth 2 \
  -draw 'path "M32,56 L8,30 A12,12 0 0,1 32,16 A12,12 0 0,1 56,30 Z"' -strip PNG32:爱心.png

# An animated emoji: the thumb blinks between two colours.
convert -delay 50 -loop 0 \
  \( -size 64x64 xc:white -fill '#f59e0b' -stroke '#92400e' -strokewidth 2 \
     -draw 'roundrectangle 14,30 50,58 6,6 roundrectangle 26,6 38,34 5,5' \) \
  \( -size 64x64 xc:white -fill '#fbbf24' -stroke '#92400e' -strokewidth 2 \
     -draw 'roundrectangle 14,30 50,58 6,6 roundrectangle 26,4 38,34 5,5' \) \
  -strip 点赞.gif

convert -size 64x64 xc:none -fill '#22c55e' -draw 'roundrectangle 2,2 62,62 14,14' \
  -fill white -stroke white -strokewidth 7 -draw 'polyline 16,34 28,46 48,20' -strip PNG32:ok.png
