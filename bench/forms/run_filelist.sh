#!/usr/bin/env bash
# Times a refresh of the file list on a folder of 100,000 files against ls of the same folder, in one
# hyperfine run. Usage: bench/forms/run_filelist.sh [build dir]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
bin=$build/bench/forms/bench_filelist
[ -x "$bin" ] || cmake --build "$build" --target bench_filelist
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# 100,000 empty files with mixed-case names, in random order of creation.
python3 - "$dir" <<'PY'
import os, random, sys
d = sys.argv[1]
names = [f"{'IMG' if i % 3 else 'img'}_{i:06d}.{'JPG' if i % 5 == 0 else 'jpg'}" for i in range(100000)]
random.seed(1)
random.shuffle(names)
for n in names:
    open(os.path.join(d, n), "w").close()
PY
export QT_QPA_PLATFORM=offscreen
# Sanity: both see every file.
"$bin" "$dir" 1
ls "$dir" | wc -l
# Start-up of the Qt program is measured separately (0 refreshes) and taken out: one refresh = (t11 - t1) / 10,
# and t1 - t0 is the first read of the folder with the widget's set-up.
hyperfine --warmup 2 --runs 10 -N \
  "ls $dir" \
  "$bin $dir 0" \
  "$bin $dir 1" \
  "$bin $dir 11" \
  --export-markdown "$build/bench_filelist.md"
cat "$build/bench_filelist.md"
