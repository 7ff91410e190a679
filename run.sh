#!/usr/bin/env bash
# Installs what is missing, builds a release and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DDRALVO_TESTS=OFF -DDRALVO_BENCH=OFF
cmake --build build -j2 --target dral16e2
exec ./build/src/app/dral16e2 "$@"
