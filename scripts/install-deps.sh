#!/usr/bin/env bash
# Installs the Debian packages that one use of the project needs, when any of them is missing.
#   scripts/install-deps.sh run     build and run the program (./run.sh)
#   scripts/install-deps.sh test    ... and build and run every test (./test.sh), build and check the package
#   scripts/install-deps.sh bench   ... and the peers the benchmarks in bench/ compare against
#   scripts/install-deps.sh fuzz    ... and the fuzzers in fuzz/
# Each package is listed with what uses it.
set -euo pipefail
purpose=${1:-test}

run=(
  build-essential cmake ninja-build # compiler, dpkg-dev (cpack's shlibdeps), the build
  qt6-base-dev                      # Qt Core, Gui, Widgets and their tools (moc, rcc)
  libjpeg-dev libpng-dev libgif-dev libtiff-dev # the image readers
  pkg-config libheif-dev libwebp-dev libraw-dev libexif-dev # HEIF/AVIF, WebP, camera raw, EXIF orientation
  fonts-liberation                  # Liberation Sans stands in for the window's Arial and MS Sans Serif
  fonts-dejavu-core                 # the system font where no desktop sets one (Qt needs one font)
  pkg-config libglib2.0-dev         # GIO moves deleted files to the desktop's Trash
  xdg-utils                         # Help, Contents opens the help page with xdg-open
)
test=(
  libgtest-dev libgmock-dev         # GoogleTest and GoogleMock
  imagemagick                       # convert makes test images (tests/preview, tests/faults)
  strace                            # fault injection (tests/faults)
  e2fsprogs                         # chattr makes immutable files (tests/faults)
  mount                             # a full tmpfs in a private mount namespace (full-disk tests)
  clang                             # CI builds the tree once with clang
  file desktop-file-utils appstream lintian # CI builds the package and checks it and the desktop data
)
bench=(
  libjpeg-turbo-progs               # djpeg, bench/preview/run.sh
  libvips-tools                     # vipsthumbnail, bench/preview/run.sh
  libheif-examples heif-thumbnailer webp libraw-bin # heif-thumbnailer, dwebp, simple_dcraw: bench/preview/run.sh
  hyperfine                         # bench/forms/run_filelist.sh
  libx11-dev libxext-dev libxtst-dev # bench/session: XTest key presses and XShm screen polling
  xvfb xauth                        # bench/session runs every viewer under one Xvfb
  geeqie qimgv nsxiv feh            # bench/session: the peer viewers
)
fuzz=(
  clang libclang-rt-14-dev          # libFuzzer and the sanitizer runtimes, fuzz/
)

case "$purpose" in
  run) packages=("${run[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}") ;;
  bench) packages=("${run[@]}" "${bench[@]}") ;;
  fuzz) packages=("${run[@]}" "${test[@]}" "${fuzz[@]}") ;;
  *) echo "usage: $0 [run|test|bench|fuzz]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
