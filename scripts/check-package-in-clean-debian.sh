#!/usr/bin/env bash
# Installs the built Debian package into a clean Debian root made with debootstrap (the
# minimal base, so no font and no X library beyond what the package pulls in) and runs the
# installed programs there: the renderer, the measurement tool, lv2ls on the LV2 bundle, and
# the Standalone's editor preview under Xvfb, which is compared with the one this machine
# renders from the build. Debian 12 (bookworm), the release the package is built on, and
# Debian 13 (trixie), the next one, which users upgrade to with the package installed. Slow
# (a few minutes, mostly downloads) and needs root and Debian's mirror, so it is not part of
# the test run; CI runs it once for each change to the packaging.
#
#   scripts/check-package-in-clean-debian.sh [BUILD_DIR] [SUITE]
#
# BUILD_DIR (default ./build) must be built; the package is made there with cpack. SUITE is
# bookworm (the default) or trixie. The clean base root is kept as a tarball in
# VESK_DEBOOTSTRAP_CACHE (default $TMPDIR/vesk-debootstrap) so that a second run downloads only
# the package's dependencies.
set -euo pipefail
root_dir="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root_dir/build}" && pwd)"
suite="${2:-bookworm}"
uri="https://www.veskaudio.com/plugins/q84d"
# shellcheck source=lib/debian-root.sh
source "$root_dir/scripts/lib/debian-root.sh"

case "$suite" in
    bookworm | trixie) ;;
    *) fail "unknown suite $suite: bookworm or trixie" ;;
esac
release="$(debian_release_of "$suite")"

require_root_tools
[ -f "$build/CPackConfig.cmake" ] || fail "no configured build at $build"
standalone="$build/VeskQ84D_artefacts/Release/Standalone/Vesk Q84D"
[ -x "$standalone" ] || fail "no built Standalone at $standalone"

work="$(mktemp -d)"
chroot_dir="$work/root"
cleanup() {
    # The mounts live in this script's own mount namespace; the folder is all that is left.
    rm -rf "$work"
}
trap cleanup EXIT
started=$(date +%s)

echo "== The package"
bash "$root_dir/tests/packaging/build-debian-package.sh" "$build" "$work/package" > "$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log"; fail "cpack failed"; }
debs=("$work"/package/vesk-q84d_*.deb)
deb="${debs[0]}"
echo "$(basename "$deb")"

echo "== A clean $release root"
make_cached_minbase "$suite" "$work"
mkdir -p "$chroot_dir"
tar -C "$chroot_dir" -xf "$minbase_tar"
echo "Debian $(cat "$chroot_dir/etc/debian_version")"
cp "$deb" "$chroot_dir/tmp/"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf"
echo "base root ready after $(( $(date +%s) - started )) s"

# Everything below in a mount namespace of its own, so /proc and /dev go with the script.
inside='set -euo pipefail
root="$1"; deb="$2"; uri="$3"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs tmpfs "$root/dev/shm"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

echo "== apt-get install ./$deb (with its Depends only), and lilv-utils, xvfb and xauth for the checks"
in_root apt-get update -q > /dev/null
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "/tmp/$deb" > /tmp/vesk-apt.log 2>&1 \
    || { cat /tmp/vesk-apt.log; exit 1; }
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lilv-utils xvfb xauth > /tmp/vesk-apt-tools.log 2>&1 \
    || { cat /tmp/vesk-apt-tools.log; exit 1; }
fonts="$(in_root sh -c "find /usr/share/fonts /usr/local/share/fonts -type f \( -name \"*.ttf\" -o -name \"*.otf\" -o -name \"*.pfb\" \) 2>/dev/null | head -3")"
[ -z "$fonts" ] || { echo "FAIL: the clean root has scalable fonts, so it does not show the editor needs none: $fonts"; exit 1; }
echo "no scalable font in the root"

echo "== The installed renderer"
in_root vesk-q84d-render --rate 8000 --out /tmp/demo.wav
[ -s "$root/tmp/demo.wav" ] || { echo "FAIL: the renderer wrote no file"; exit 1; }

echo "== The installed measurement tool"
in_root vesk-q84d-analyze --help > /dev/null

echo "== lv2ls"
plugins="$(in_root lv2ls)"
grep -qx "$uri" <<< "$plugins" || { echo "FAIL: lv2ls does not list $uri: $plugins"; exit 1; }
echo "$uri"

echo "== The Standalone preview under Xvfb"
in_root timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" vesk-q84d --render-preview=/tmp/preview.png > /tmp/vesk-preview.log 2>&1 || true
[ -f "$root/tmp/preview.png" ] || { echo "FAIL: no preview; the Standalone said:"; cat /tmp/vesk-preview.log; exit 1; }
'
unshare -m bash -c "$inside" _ "$chroot_dir" "$(basename "$deb")" "$uri"

echo "== The clean root's preview beside this machine's"
mkdir -p "$work/home"
HOME="$work/home" timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" "$standalone" "--render-preview=$work/here.png" > "$work/here.log" 2>&1 || true
[ -f "$work/here.png" ] || { cat "$work/here.log"; fail "no preview from the build here"; }
python="$(command -v /usr/bin/python3 || command -v python3)"
"$python" "$root_dir/tests/hosts/standalone/compare_previews.py" "$work/here.png" "$chroot_dir/tmp/preview.png" \
    || fail "the preview in the clean root differs from this machine's"
if cmp -s "$work/here.png" "$chroot_dir/tmp/preview.png"; then
    echo "the two previews are the same file"
fi

echo "clean $release root: installed, renderer, measurement tool, lv2ls and preview all fine in $(( $(date +%s) - started )) s"
