#!/usr/bin/env bash
# Builds the Debian package with cpack into OUT_DIR (emptied first), for the checks that follow.
# Usage: build-debian-package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build="$1"
out="$2"

command -v dpkg-shlibdeps > /dev/null || { echo "FAIL: dpkg-shlibdeps is missing: install Debian's dpkg-dev (scripts/install-deps.sh)"; exit 1; }
rm -rf "$out"
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/out/*.deb)
[ -f "${debs[0]}" ] || { echo "FAIL: cpack wrote no package:"; cat "$work/cpack.log"; exit 1; }
mv "${debs[@]}" "$out/"
ls "$out"
