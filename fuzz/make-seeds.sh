#!/usr/bin/env bash
# Writes small valid images of every format the readers take into <dir>/<format>/, as seed corpora for
# the image fuzzers: several sizes, colour depths and encodings per format, made with ImageMagick.
#   fuzz/make-seeds.sh build-fuzz/corpus
set -euo pipefail
out=${1:?usage: make-seeds.sh <corpus dir>}
command -v convert >/dev/null || { echo "make-seeds.sh: ImageMagick's convert is needed" >&2; exit 1; }

sources=(
  "-size 16x12 gradient:navy-orange"
  "-size 7x5 xc:red"
  "-seed 7 -size 33x17 plasma:fractal"
  "-size 24x24 pattern:checkerboard"
)
declare -A variants=(
  [jpg]="-quality:85 -interlace:Plane -colorspace:Gray -sampling-factor:4:1:1"
  [gif]="-colors:2 -colors:16 -interlace:GIF -colors:256"
  [bmp]="-type:Palette -type:TrueColor -type:Bilevel -compress:RLE -type:TrueColorAlpha"
  [pcx]="-type:Palette -type:TrueColor -type:Bilevel -type:Grayscale"
  [png]="-type:Palette -type:Grayscale -interlace:PNG -type:TrueColorAlpha -depth:16"
  [heic]="-quality:40 -quality:95"
  [avif]="-quality:40"
  [webp]="-quality:40 -define:webp:lossless=true -alpha:on"
  [tif]="-compress:None -compress:LZW -compress:RLE -compress:JPEG -type:Palette -define:tiff:tile-geometry=16x16"
)
for format in "${!variants[@]}"; do
  mkdir -p "$out/$format"
  n=0
  for src in "${sources[@]}"; do
    # shellcheck disable=SC2086
    convert $src "$out/$format/seed-$n.$format" || true
    n=$((n + 1))
    for option in ${variants[$format]}; do
      # "-name:value" becomes "-name value"; a bare "-define:x=y" keeps its value whole.
      name=${option%%:*}
      value=${option#*:}
      # shellcheck disable=SC2086
      convert $src "$name" "$value" "$out/$format/seed-$n.$format" 2>/dev/null || true
      n=$((n + 1))
    done
  done
  echo "$format: $(ls "$out/$format" | wc -l) seeds"
done
# HEIC and AVIF as ImageMagick does not write them, made with heif-enc: with alpha (straight and
# premultiplied), 4:4:4, and 10 bits (HEIC only: libaom's 10-bit path fails an assertion here).
if command -v heif-enc >/dev/null; then
  convert -size 16x12 gradient:navy-orange \( -size 16x12 gradient:white-black \) -compose CopyOpacity \
    -composite -depth 8 -define png:color-type=6 "$out/alpha.png"
  convert -size 16x12 gradient:navy-orange -depth 16 "$out/deep.png"
  for format in heic avif; do
    codec=""
    [ "$format" = avif ] && codec=-A
    heif-enc $codec -q 60 -o "$out/$format/alpha.$format" "$out/alpha.png" >/dev/null || true
    heif-enc $codec -q 60 --premultiplied-alpha -o "$out/$format/premultiplied.$format" "$out/alpha.png" \
      >/dev/null || true
    heif-enc $codec -q 60 -p chroma=444 -o "$out/$format/chroma444.$format" "$out/alpha.png" >/dev/null || true
  done
  heif-enc -q 60 -b 10 -o "$out/heic/10bit.heic" "$out/deep.png" >/dev/null || true
  rm -f "$out/alpha.png" "$out/deep.png"
  echo "heic, avif: $(ls "$out/heic" | wc -l), $(ls "$out/avif" | wc -l) seeds with heif-enc's"
fi
# Formats ImageMagick does not write: small files made once with libtiff and libexif, kept in fuzz/seeds.
for format in dng exif; do
  mkdir -p "$out/$format"
  cp "$(dirname "$0")/seeds/$format/"* "$out/$format/"
  echo "$format: $(ls "$out/$format" | wc -l) seeds"
done
