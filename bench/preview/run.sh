#!/bin/sh
# Runs the preview benchmark: generates the images, then times the kit's preview load beside its peers
# (djpeg -scale 1/8, vipsthumbnail --size 185, a plain row-by-row decode) in the same run.
# Usage: bench/preview/run.sh [build dir]   (default: build-preview; builds preview_bench there)
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build-preview}
cmake --build "$build" -j2 --target preview_bench >/dev/null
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
for f in base.jpg prog.jpg big.png big.tif strip.tif big.bmp big.pcx big.gif; do
    row $f "kit (185 px view)" "$(best kit "$work/$f" 185)"
    case $f in
    *.jpg) row $f "djpeg -scale 1/8" "$(best run djpeg -scale 1/8 -outfile /dev/null "$work/$f")" ;;
    *.png) row $f "libpng row by row" "$(best plain-png "$work/$f")" ;;
    *.tif) row $f "libtiff row by row" "$(best plain-tif "$work/$f")" ;;
    esac
    row $f "vipsthumbnail --size 185" "$(best run vipsthumbnail "$work/$f" --size 185 -o "$work/thumb_%s.png")"
done
