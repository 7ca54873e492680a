#!/usr/bin/env bash
# Renders the artwork sources of this folder into the committed images: the application icon
# (icon.png, the desktop icon theme's sizes in hicolor/, icon.ico packed from six of them, the two
# bundle app icons) and the two white logos.
# Needs ImageMagick and node; run it after changing a source drawing and commit the results.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
assets="$here/../assets/assets"

# PNG32 keeps every image 8-bit RGBA; -strip drops time stamps so unchanged art renders identically.
render() { # <svg> <size> <out.png>
  convert -background none -density 576 "$1" -resize "$2x$2" -strip PNG32:"$3"
}

mkdir -p "$assets/appicons"
render "$here/icon.svg" 512 "$here/icon.png"
render "$here/icon.svg" 180 "$assets/appicons/quarn-fit-180.png"
render "$here/icon.svg" 512 "$assets/appicons/quarn-fit-512.png"

# The usual sizes of the icon theme; icon.png stands for 512 and icon.svg for the scalable one.
mkdir -p "$here/hicolor"
for size in 16 24 32 48 64 128 256; do
  render "$here/icon.svg" "$size" "$here/hicolor/$size.png"
done

ico_args=()
for size in 16 24 32 48 64 256; do
  ico_args+=("$size:$here/hicolor/$size.png")
done
node "$here/make-ico.mjs" "$here/icon.ico" "${ico_args[@]}"

convert -background none "$here/logo-mark-white.svg" -strip PNG32:"$assets/logo-mark-white.png"
# The wordmark is set in DejaVu Sans Bold, white with the second half in the accent lilac.
convert -size 400x81 xc:none -font DejaVu-Sans-Bold -pointsize 46 -kerning 2 \
  -fill '#FFFFFF' -annotate +22+58 'HOLL' -fill '#B49CE0' -annotate +168+58 'BRAND' \
  -strip PNG32:"$assets/logo-word-white.png"
