#!/usr/bin/env bash
# The Ardour host tests on Ardour 8.12, Debian 13's, in a clean Debian 13 root: debootstrap
# trixie, then `apt-get install ardour` inside it (the Lua session tool ardour8-lua, without
# the recommended extras, which the headless tool does not use). The Ardour host test binary
# runs out here and starts Ardour in the root (tests/hosts/ardour/run-in-root.sh) with the
# built bundles, the session probe and its folders bound in; the renderer and the comparisons
# stay out here. Needs root and Debian's mirror the first time, so it runs in CI and on
# request (scripts/run-tests.sh).
#
#   scripts/ardour8-host-tests.sh [BUILD_DIR]
#
# BUILD_DIR (default ./build) must hold the built VST3, LV2, renderer, session probe and
# Ardour host tests. The prepared root (Ardour installed, package lists and downloads removed)
# is kept as a tarball in VESK_DEBOOTSTRAP_CACHE (default $TMPDIR/vesk-debootstrap), so only
# the first run on a machine downloads anything; each run unpacks a fresh copy.
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root_dir/build}" && pwd)"
tests="$build/tests/hosts/vesk-ardour-host-tests"
# shellcheck source=lib/debian-root.sh
source "$root_dir/scripts/lib/debian-root.sh"

require_root_tools
[ -x "$tests" ] || fail "no built Ardour host tests at $tests (cmake --build $build --target vesk-ardour-host-tests)"

work="$(mktemp -d)"
cleanup() {
    # The mounts live in mount namespaces of their own; the folder is all that is left.
    rm -rf "$work"
}
trap cleanup EXIT
started=$(date +%s)

echo "== A Debian 13 root with Ardour 8"
mkdir -p "$cache"
prepared="$cache/trixie-ardour8.tar"
if [ ! -f "$prepared" ]; then
    # From the clean Debian 13 root the package check uses too.
    make_cached_minbase trixie "$work"
    mkdir -p "$work/base"
    tar -C "$work/base" -xf "$minbase_tar"
    cp /etc/resolv.conf "$work/base/etc/resolv.conf"
    unshare -m bash -c '
        set -euo pipefail
        root="$1"
        mount -t proc proc "$root/proc"
        mount --rbind /dev "$root/dev"
        in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }
        in_root apt-get update -q
        in_root apt-get install -y -q --no-install-recommends ardour
        in_root apt-get clean
        rm -rf "$root"/var/lib/apt/lists/*
    ' _ "$work/base" > "$work/apt.log" 2>&1 \
        || { tail -30 "$work/apt.log"; fail "installing ardour in the Debian 13 root failed"; }
    [ -x "$work/base/usr/bin/ardour8-lua" ] || fail "the root's ardour has no ardour8-lua"
    tar -C "$work/base" -cf "$prepared.partial" . && mv "$prepared.partial" "$prepared"
    rm -rf "$work/base"
    echo "prepared and cached in $prepared after $(( $(date +%s) - started )) s"
fi
mkdir -p "$work/root"
tar -C "$work/root" -xf "$prepared"
version="$(chroot "$work/root" dpkg-query -W -f '${Version}' ardour)"
echo "Ardour $version in $(cat "$work/root/etc/debian_version"), ready after $(( $(date +%s) - started )) s"

echo "== The Ardour host tests on Ardour 8"
status=0
VESK_ARDOUR8_ROOT="$work/root" "$tests" --gtest_filter='Ardour8/*' || status=1
echo "Ardour 8 host tests done in $(( $(date +%s) - started )) s"
exit $status
