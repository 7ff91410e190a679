#!/usr/bin/env bash
# Installs what building and running need, builds a release (optimised, with debug symbols; the same build
# directory and configuration as ./test.sh, so the two never rebuild each other) and starts the program.
# Arguments go to the program: ./run.sh ~/Pictures
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2 --target dral16e2
exec ./build/dral16e2 "$@"
