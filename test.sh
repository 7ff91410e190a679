#!/usr/bin/env bash
# Installs what the tests need, builds everything with warnings as errors and runs every test.
# DRALVO_SANITIZE=1 ./test.sh builds into build-asan with ASan and UBSan instead.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test
dir=build
opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
if [ "${DRALVO_SANITIZE:-0}" = 1 ]; then
  dir=build-asan
  opts=(-DCMAKE_BUILD_TYPE=Debug -DDRALVO_SANITIZE=ON -DDRALVO_BENCH=OFF)
fi
cmake -S . -B "$dir" -G Ninja -DDRALVO_WERROR=ON "${opts[@]}"
cmake --build "$dir" -j2
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
ctest --test-dir "$dir" --output-on-failure -j2
