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

