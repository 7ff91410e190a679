#!/usr/bin/env bash
# The large view on a 24 MP baseline JPEG in a 1920 x 1080 window, beside djpeg in the same run:
# the first sharp (fitted) picture against `djpeg -scale 1/2`, the 100 % picture against a full `djpeg`.
# Runs alternate, so both sides meet the same load of the machine; medians of $RUNS (default 7).
# Usage: bench/forms/run_largeview.sh [build dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
cmake --build "$build" -j2 --target bench_largeview >/dev/null
bin=$build/bench/forms/bench_largeview
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/pics" "$work/config"
echo "generating a 6000 x 4000 baseline JPEG in $work ..."
convert -size 6000x4000 gradient:orange-navy -attenuate 0.4 +noise Gaussian -depth 8 \
    -quality 90 -interlace none "$work/pics/photo.jpg"
export XDG_CONFIG_HOME=$work/config
export RUNS=${RUNS:-7}
# Under Xvfb with a screen that holds the window, as a user's desktop would.
xvfb-run -a -s '-screen 0 1920x1200x24' python3 - "$bin" "$work/pics" <<'PY'
import os, statistics, subprocess, sys, time
bin, pics = sys.argv[1], sys.argv[2]
photo = os.path.join(pics, "photo.jpg")
runs = int(os.environ["RUNS"])
env = dict(os.environ, QT_QPA_PLATFORM="xcb")

def timed(cmd):
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start

view_open, view_full, half, full, mem = [], [], [], [], []
for _ in range(runs):
    out = subprocess.run([bin, pics, "photo.jpg", "1920", "1080"], check=True, env=env,
                         capture_output=True, text=True).stdout.split()
    view_open.append(float(out[0])); view_full.append(float(out[1])); mem.append(out[2:])
    half.append(timed(["djpeg", "-scale", "1/2", "-outfile", "/dev/null", photo]))
    full.append(timed(["djpeg", "-outfile", "/dev/null", photo]))

med = statistics.median
print(f"{'step':<40} {'Dralvo':>9} {'peer':>9} {'ratio':>7}")
print(f"{'open, first sharp picture (s)':<40} {med(view_open):9.3f} {med(half):9.3f} {med(view_open)/med(half):6.2f}x   peer: djpeg -scale 1/2")
print(f"{'Z, the 100 % picture (s)':<40} {med(view_full):9.3f} {med(full):9.3f} {med(view_full)/med(full):6.2f}x   peer: djpeg")
size, before, fitted, peak = mem[-1]
print(f"fitted picture {size}; resident {before} MB before opening, {fitted} MB with the fitted picture, "
      f"peak {peak} MB at 100 % (one full-size ARGB copy of 24 MP is {6000*4000*4/2**20:.0f} MB)")
PY
