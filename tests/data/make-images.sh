#!/bin/sh
# Makes the small image fixtures in tests/data/images once; the tests read the checked-in files, so that
# a change of ImageMagick or libjpeg cannot change what they check. Run from the repository's root:
#   tests/data/make-images.sh
set -eu
out=tests/data/images
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Four bars, 32 x 16 each: red, lime, blue, white.
bars="-size 32x16 xc:red xc:lime xc:blue xc:white +append"

# JPEG in four colour components. ImageMagick writes YCCK (Adobe transform 2); plain CMYK (transform 0)
# is written through libjpeg, with the inverted values that Adobe's applications store.
convert $bars -colorspace CMYK -quality 92 "$out/ycck.jpg"
convert $bars -depth 8 "$tmp/bars.rgb"
cat > "$tmp/cmyk.c" <<'C'
#include <stdio.h>
#include <jpeglib.h>
int main(int argc, char **argv)
{
    FILE *in = fopen(argv[1], "rb"), *out = fopen(argv[2], "wb");
    struct jpeg_compress_struct c;
    struct jpeg_error_mgr e;
    unsigned char rgb[128 * 3], cmyk[128 * 4];
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = 128;
    c.image_height = 16;
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_colorspace(&c, JCS_CMYK);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height && fread(rgb, 3, 128, in) == 128) {
        for (int x = 0; x < 128; ++x) {
            int r = rgb[3 * x], g = rgb[3 * x + 1], b = rgb[3 * x + 2];
            int k = 255 - (r > g ? (r > b ? r : b) : (g > b ? g : b));
            int d = 255 - k;
            unsigned char *p = cmyk + 4 * x;
            p[0] = d ? 255 - (d - r) * 255 / d : 255; /* inverted: 255 is no ink */
            p[1] = d ? 255 - (d - g) * 255 / d : 255;
            p[2] = d ? 255 - (d - b) * 255 / d : 255;
            p[3] = 255 - k;
        }
        JSAMPROW row = cmyk;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    fclose(out);
    return 0;
}
C
cc -o "$tmp/cmyk" "$tmp/cmyk.c" -ljpeg
"$tmp/cmyk" "$tmp/bars.rgb" "$out/cmyk.jpg"

# TIFF in the layouts the reader handles, each 120 x 20: four bars 30 wide, over tiles of 16 x 16 that the
# image does not fill at its right and bottom edges.
colour="-size 30x20 xc:red xc:lime xc:blue xc:white +append"
grey="-size 30x20 xc:black xc:#555555 xc:#aaaaaa xc:white +append"
bilevel="-size 30x20 xc:black xc:white xc:black xc:white +append"
tiles="-define tiff:tile-geometry=16x16"
tif() { name=$1; shift; convert "$@" "$out/$name.tif"; }
tif rgb8-tiled $colour -depth 8 $tiles -compress LZW
tif rgb16-strips $colour -depth 16 -compress Zip
tif rgb16-tiled $colour -depth 16 $tiles -compress None
tif rgba16-strips $colour -alpha set -channel A -evaluate set 100% +channel -depth 16 -compress LZW
tif rgb8-planar-strips $colour -depth 8 -interlace Plane -compress LZW
tif rgb8-planar-tiled $colour -depth 8 -interlace Plane $tiles -compress None
tif cmyk8-strips $colour -colorspace CMYK -depth 8 -compress LZW
tif cmyk16-tiled $colour -colorspace CMYK -depth 16 $tiles -compress Zip
tif palette-strips $colour -type Palette -compress LZW
# A grey ramp under the bars makes the palette 8-bit (ImageMagick writes smaller palettes badly in tiles).
tif palette-tiled $colour \( -size 1x120 gradient: -rotate 90 \) -append -type Palette $tiles -compress None
tif grey1-strips $bilevel -type Bilevel -compress Group4
tif grey2-strips $grey -colorspace Gray -depth 2 -compress None
tif grey4-strips $grey -colorspace Gray -depth 4 -compress LZW
tif grey8-tiled $grey -colorspace Gray -depth 8 $tiles -compress Zip
tif grey16-strips $grey -colorspace Gray -depth 16 -compress LZW
tif rgb8-jpeg-tiled $colour -depth 8 $tiles -compress JPEG -quality 92
