#!/usr/bin/env bash
# Builds the Debian package as a packager would: Debian's hardening flags, warnings as errors, installed
# under /usr. Prints the package's path. Usage: scripts/build-deb.sh [build dir]   (default: build-deb)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-deb}
eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DDRALVO_WERROR=ON -DDRALVO_TESTS=OFF -DDRALVO_BENCH=OFF >&2
cmake --build "$dir" -j2 >&2
(cd "$dir" && cpack -G DEB >&2)
ls "$PWD/$dir"/dralvo_*.deb
