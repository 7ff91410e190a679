#!/bin/sh
# Runs the preview benchmark: generates the images, then times the kit's preview load beside its peers
# (djpeg -scale 1/8, vipsthumbnail --size 185, a plain row-by-row decode) in the same run.
# Usage: bench/preview/run.sh [build dir]   (default: build-preview; builds preview_bench there)
#        FILES="base.jpg big.webp" bench/preview/run.sh   only these rows (all images are still made)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-preview}
cmake --build "$build" -j2 --target preview_bench make_dng >/dev/null
bench=$build/bench/preview/preview_bench
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
runs=${RUNS:-3}

make_image() { # name size extra-options
    convert -size "$2" gradient:orange-navy -attenuate 0.4 +noise Gaussian -depth 8 $3 "$work/$1"
}
echo "generating images in $work ..."
make_image base.jpg 6000x4000 "-quality 90 -interlace none"
make_image prog.jpg 6000x4000 "-quality 90 -interlace JPEG"
make_image big.png 8000x6000 ""
make_image big.tif 6000x4000 "-compress LZW"
make_image strip.tif 6000x4000 "-compress LZW -define tiff:rows-per-strip=4000" # the whole image in one strip
make_image big.bmp 6000x4000 "-type TrueColor"
make_image big.pcx 4000x3000 ""
make_image big.gif 2400x1600 ""
# The camera and phone formats, each from a noisy gradient of its size: a 12 MP phone HEIC with a 320 px
# thumbnail and without one, a 24 MP AVIF and WebP, and a 24 MP DNG whose embedded preview is a full-size
# JPEG.
make_image src12.png 4032x3024 ""
make_image src24.png 6000x4000 ""
make_image src24.jpg 6000x4000 "-quality 90"
heif-enc -q 50 -t 320 -o "$work/phone.heic" "$work/src12.png" >/dev/null
heif-enc -q 50 -o "$work/bare.heic" "$work/src12.png" >/dev/null
heif-enc -A -q 50 -p speed=9 -o "$work/big.avif" "$work/src24.png" >/dev/null
cwebp -quiet -q 80 "$work/src24.png" -o "$work/big.webp"
"$build/bench/preview/make_dng" "$work/src24.jpg" "$work/big.dng" 6000 4000

# Best of $runs by CPU time: prints "seconds peakKB baselineKB cpuSeconds".
best() {
    bestline=""
    i=0
    while [ $i -lt "$runs" ]; do
        line=$("$bench" "$@" || true)
        if [ -z "$bestline" ] || [ "$(echo "$line $bestline" | awk '{print ($4 < $8)}')" = 1 ]; then
            bestline=$line
        fi
        i=$((i + 1))
    done
    echo "$bestline"
}

printf '%-9s %-26s %9s %9s %10s %10s\n' file program seconds "cpu s" "peak MB" "added MB"
row() { # file label result
    echo "$3" | awk -v f="$1" -v l="$2" '{printf "%-9s %-26s %9.3f %9.3f %10.1f %10.1f\n", f, l, $1, $4, $2/1024, ($2-$3)/1024}'
}
for f in ${FILES:-base.jpg prog.jpg big.png big.tif strip.tif big.bmp big.pcx big.gif phone.heic bare.heic big.avif \
    big.webp big.dng}; do
    row $f "kit (185 px view)" "$(best kit "$work/$f" 185)"
    case $f in
    *.jpg) row $f "djpeg -scale 1/8" "$(best run djpeg -scale 1/8 -outfile /dev/null "$work/$f")" ;;
    *.png) row $f "libpng row by row" "$(best plain-png "$work/$f")" ;;
    *.tif) row $f "libtiff row by row" "$(best plain-tif "$work/$f")" ;;
    *.heic | *.avif) row $f "heif-thumbnailer -s 185" "$(best run heif-thumbnailer -s 185 "$work/$f" "$work/thumb.png")" ;;
    *.webp) row $f "dwebp -scale 185 123" "$(best run dwebp -scale 185 123 -ppm "$work/$f" -o /dev/null)" ;;
    *.dng) row $f "simple_dcraw -e + djpeg 1/8" \
        "$(best run sh -c "simple_dcraw -e '$work/$f' && djpeg -scale 1/8 -outfile /dev/null '$work/$f.thumb.jpg'")" ;;
    esac
    row $f "vipsthumbnail --size 185" "$(best run vipsthumbnail "$work/$f" --size 185 -o "$work/thumb_%s.png")"
done
