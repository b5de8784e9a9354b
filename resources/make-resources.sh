#!/usr/bin/env bash
# Makes the tray icon (logo.ico) and the new-message chime (msg.wav).
# The generated files are committed; run this again only to change them.
# Needs ImageMagick and sox.
set -euo pipefail
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A blue rounded tile with a white speech bubble, drawn once at 256 px.
convert -size 256x256 xc:none \
  -fill '#0078ff' -draw 'roundrectangle 8,8 247,247 48,48' \
  -fill white -draw 'roundrectangle 52,64 204,168 28,28' \
  -fill white -draw 'polygon 84,160 84,208 132,164' \
  -fill '#0078ff' -draw 'circle 88,116 88,130' \
  -fill '#0078ff' -draw 'circle 128,116 128,130' \
  -fill '#0078ff' -draw 'circle 168,116 168,130' \
  "PNG32:$work/logo-256.png"

for size in 16 32 48; do
  convert "$work/logo-256.png" -filter Lanczos -resize "${size}x${size}" "PNG32:$work/logo-$size.png"
done
# ImageMagick stores entries of 256 px PNG-compressed and the smaller ones as bitmaps,
# so the icon holds both kinds of entry.
convert "$work/logo-16.png" "$work/logo-32.png" "$work/logo-48.png" "$work/logo-256.png" logo.ico

# Two short rising tones with soft edges: a chime of about 0.4 s.
sox -n -r 44100 -c 1 -b 16 "$work/tone1.wav" synth 0.16 sine 880 fade q 0.005 0.16 0.08 vol 0.5
sox -n -r 44100 -c 1 -b 16 "$work/tone2.wav" synth 0.26 sine 1318.5 fade q 0.005 0.26 0.2 vol 0.5
sox "$work/tone1.wav" "$work/tone2.wav" msg.wav
