#!/usr/bin/env bash
# Builds the libFuzzer targets, makes the seed corpora and runs every image reader's fuzzer, then the
# settings fuzzer, and prints the executions of each.
#
#   fuzz/run-all.sh                      200,000 executions per target (2 million across the ten readers)
#   FUZZ_RUNS=1000000 fuzz/run-all.sh    longer
#   FUZZ_SECONDS=3600 fuzz/run-all.sh    one hour per target instead of a count
#   FUZZ_JOBS=2 fuzz/run-all.sh          two targets at a time (default 1)
#   FUZZ_TARGETS="png tif" fuzz/run-all.sh
#
# Build dir: $FUZZ_BUILD (default build-fuzz). The corpus each run grows is kept in $FUZZ_BUILD/corpus/<name>
# beside the seeds in $FUZZ_BUILD/seeds/<format>, so a later run starts where this one stopped; crashing
# inputs land in $FUZZ_BUILD/artifacts/<name>/. Exit status 1 when any target found a crash, leak or timeout.
set -uo pipefail
cd "$(dirname "$0")/.."
build=${FUZZ_BUILD:-build-fuzz}
runs=${FUZZ_RUNS:-200000}
seconds=${FUZZ_SECONDS:-0}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-"bmp gif jpg pcx png tif heic avif webp dng"}

if [ "${FUZZ_SKIP_BUILD:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DDRALVO_FUZZ=ON -DDRALVO_TESTS=OFF -DDRALVO_BENCH=OFF >/dev/null
  names=()
  for t in $targets; do names+=("fuzz_image_$t"); done
  cmake --build "$build" -j2 --target "${names[@]}" fuzz_settings fuzz_exif || exit 1
fi
[ -d "$build/seeds" ] || fuzz/make-seeds.sh "$build/seeds" || exit 1

limit=(-runs="$runs")
[ "$seconds" != 0 ] && limit=(-max_total_time="$seconds")
mkdir -p "$build/logs"

export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/fuzz/lsan.supp}

run_one() { # name, seed dir (may be empty)
  local name=$1 seeds=$2
  mkdir -p "$build/corpus/$name" "$build/artifacts/$name"
  local dirs=("$build/corpus/$name")
  [ -n "$seeds" ] && dirs+=("$seeds")
  "$build/fuzz/$name" "${limit[@]}" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1024 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$name/" "${dirs[@]}" >"$build/logs/$name.log" 2>&1
}

pids=()
for t in $targets; do
  run_one "fuzz_image_$t" "$build/seeds/$t" &
  pids+=($!)
  if [ "${#pids[@]}" -ge "$jobs" ]; then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
done
wait
run_one fuzz_settings ""
run_one fuzz_exif "$build/seeds/exif"

status=0
total=0
printf '%-20s %12s %10s  %s\n' target executions exec/s result
for name in $(for t in $targets; do echo "fuzz_image_$t"; done) fuzz_settings fuzz_exif; do
  log=$build/logs/$name.log
  n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  result=ok
  if grep -qE '^==[0-9]+==ERROR|SUMMARY: |ALARM: working on the last Unit|out-of-memory' "$log"; then
    result="FAILED, see $log"
    status=1
  fi
  [[ $name == fuzz_image_* ]] && total=$((total + ${n:-0}))
  printf '%-20s %12s %10s  %s\n' "$name" "${n:-?}" "${speed:-?}" "$result"
done
echo "image readers together: $total executions"
exit $status
