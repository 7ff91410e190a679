#!/usr/bin/env bash
# Checks a built package: lintian finds no error, apt can resolve its dependencies, and the program
# installed from it (into a scratch root) answers --version and starts on Qt's offscreen platform.
# Usage: scripts/check-deb.sh dralvo_<version>_<arch>.deb
set -euo pipefail
deb=$(realpath "$1")
lintian --fail-on error --tag-display-limit 0 "$deb"
apt-get install --simulate --no-install-recommends "$deb" >/dev/null

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb -x "$deb" "$root"
"$root/usr/bin/dral16e2" --version
desktop-file-validate "$root"/usr/share/applications/*.desktop
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
[ -f "$root/usr/share/doc/dralvo/dralvo16.html" ]
[ -f "$root/usr/share/man/man1/dral16e2.1.gz" ]

# One short start, with a settings file of its own, opening a folder: still running after five seconds
# (timeout's status 124) means it came up and waited for the user.
mkdir -p "$root/home/pictures"
status=0
HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" QT_QPA_PLATFORM=offscreen \
  timeout 5 "$root/usr/bin/dral16e2" "$root/home/pictures" || status=$?
if [ "$status" -ne 124 ]; then
  echo "check-deb: the installed program ended with status $status instead of running" >&2
  exit 1
fi
echo "check-deb: $(basename "$deb") is fine"
