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
import os, resource, statistics, subprocess, sys, time
bin, pics = sys.argv[1], sys.argv[2]
photo = os.path.join(pics, "photo.jpg")
runs = int(os.environ["RUNS"])
env = dict(os.environ, QT_QPA_PLATFORM="xcb")

def timed(cmd):
    """Wall seconds and CPU seconds (user + system) of one run of a peer."""
    cpu0 = resource.getrusage(resource.RUSAGE_CHILDREN)
    start = time.perf_counter()
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    wall = time.perf_counter() - start
    cpu1 = resource.getrusage(resource.RUSAGE_CHILDREN)
    return wall, (cpu1.ru_utime - cpu0.ru_utime) + (cpu1.ru_stime - cpu0.ru_stime)

view_open, view_full, half, full, mem = [], [], [], [], []
for _ in range(runs):
    out = subprocess.run([bin, pics, "photo.jpg", "1920", "1080"], check=True, env=env,
                         capture_output=True, text=True).stdout.split()
    view_open.append((float(out[0]), float(out[6]))); view_full.append((float(out[1]), float(out[7])))
    mem.append(out[2:6])
    half.append(timed(["djpeg", "-scale", "1/2", "-outfile", "/dev/null", photo]))
    full.append(timed(["djpeg", "-outfile", "/dev/null", photo]))

med = statistics.median
print(f"{'step':<34} {'wall s':>8} {'peer':>8} {'ratio':>6}   {'CPU s':>7} {'peer':>7} {'ratio':>6}")
for label, ours, peer, name in (("open, first sharp picture", view_open, half, "djpeg -scale 1/2"),
                                ("Z, the 100 % picture", view_full, full, "djpeg")):
    w, pw = med(x[0] for x in ours), med(x[0] for x in peer)
    c, pc = med(x[1] for x in ours), med(x[1] for x in peer)
    print(f"{label:<34} {w:8.3f} {pw:8.3f} {w/pw:5.2f}x   {c:7.3f} {pc:7.3f} {c/pc:5.2f}x   peer: {name}")
size, before, fitted, peak = mem[-1]
print(f"fitted picture {size}; resident {before} MB before opening, {fitted} MB with the fitted picture, "
      f"peak {peak} MB at 100 % (one full-size ARGB copy of 24 MP is {6000*4000*4/2**20:.0f} MB)")
PY
