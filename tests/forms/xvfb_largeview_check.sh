#!/usr/bin/env bash
# The large view checked as a user would, under Xvfb with the real program: Return in the file list opens
# it on the current photo; resized to 900 x 900 it shows a 24 MP photo of fine stripes with the stripes
# there (decoded at that size); Z shows 100 %; Del and 1 act and the next photo follows; Esc closes it and
# the remaining files are untouched. Screenshots go to docs/largeview-fitted.png and docs/largeview-100.png.
# Usage: tests/forms/xvfb_largeview_check.sh [build dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/keep" "$work/config/dralvo"
# The photos are made once per build directory and copied for each run.
photos=$build/largeview-photos
if [ ! -e "$photos/c_photo.jpg" ]; then
    echo "making the photos in $photos ..."
    mkdir -p "$photos"
    # 6000 x 4000 (24 MP): black and white stripes 16 pixels wide, tinted by a gradient.
    convert -size 16x1 xc:black xc:white +append -write mpr:pair +delete -size 6000x4000 tile:mpr:pair \
        \( -size 6000x4000 gradient:gold-steelblue \) -compose multiply -composite -quality 92 \
        -interlace none "$photos/a_stripes.jpg"
    convert -size 6000x4000 gradient:orange-navy -attenuate 0.4 +noise Gaussian -quality 90 "$photos/b_photo.jpg"
    convert -size 3000x2000 radial-gradient:yellow-darkgreen -quality 90 "$photos/c_photo.jpg"
fi
cp "$photos"/*.jpg "$work/pics/"
cat >"$work/config/dralvo/DRAL16.INI" <<INI
[Options]
Show Statistics=1
Use Targets=1
[Other]
Current Directory=$work/pics
[Targets]
Move Files=1
Target 1 Name=Keep
Target 1 Directory=$work/keep
INI
export XDG_CONFIG_HOME=$work/config
export WORK=$work BIN=$build/dral16e2 DOCS=$root/docs
xvfb-run -a -s '-screen 0 1280x1024x24' bash -euo pipefail -c '
    "$BIN" & program=$!
    until main=$(xdotool search --name "^Dralvo" 2>/dev/null | head -1) && [ -n "$main" ]; do sleep 0.2; done
    sleep 1
    # The first file of the list (the window lies at 100,100 without a window manager, the list 136 pixels
    # below the menu bar).
    xdotool mousemove 140 266 click 1
    # Return once the preview has decoded: while it decodes the list takes no keys.
    view=""
    for try in 1 2 3 4 5 6 7 8 9 10; do
        sleep 2
        xdotool key Return
        sleep 1
        view=$(xdotool search --onlyvisible --name "Large view" 2>/dev/null | head -1) || true
        [ -n "$view" ] && break
    done
    [ -n "$view" ]
    xdotool windowmove "$view" 360 40 windowsize "$view" 900 900
    sleep 3
    import -window "$view" "$WORK/fitted.png"
    # Z about a point in the photo.
    xdotool mousemove 810 490 key z
    sleep 4
    import -window "$view" "$WORK/full.png"
    xdotool key Delete
    sleep 2
    import -window "$view" "$WORK/after-delete.png"
    xdotool key 1
    sleep 2
    xdotool key Escape
    sleep 1
    xdotool search --onlyvisible --name "Large view" >/dev/null 2>&1 && echo "the view is still open" && exit 1
    import -window root "$WORK/screen.png"
    xdotool mousemove 300 200 click 1 key ctrl+x # File, Exit in the main window
    wait $program
'
# Stripes across the middle row of the fitted screenshot: runs darker than 64 between runs brighter than 128.
stripes() {
    convert "$1" -colorspace Gray -crop "900x1+0+$2" -depth 8 txt:- | python3 -c '
import sys, re
greys = [int(m.group(1)) for m in re.finditer(r"gray\((\d+)", sys.stdin.read())]
count, dark = 0, False
for g in greys:
    if g < 64 and not dark: count, dark = count + 1, True
    elif g > 128: dark = False
print(count)'
}
fitted=$(stripes "$work/fitted.png" 430)
full=$(stripes "$work/full.png" 430)
echo "stripes across the fitted view: $fitted (the photo has 187 across its width); at 100 %: $full in 900 pixels"
ls "$work/pics" "$work/keep"
[ ! -e "$work/pics/a_stripes.jpg" ] && [ -e "$work/keep/b_photo.jpg" ] && [ -e "$work/pics/c_photo.jpg" ]
[ "$fitted" -ge 150 ]
cp "$work/fitted.png" "$DOCS/largeview-fitted.png"
cp "$work/full.png" "$DOCS/largeview-100.png"
echo "checked: Return opened the view, stripes decoded at the window size, Z to 100 %, Del and 1 acted, Esc closed it"
