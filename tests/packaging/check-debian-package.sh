#!/usr/bin/env bash
# Checks the built Debian package's control fields and contents, installs it with dpkg,
# checks that lv2ls finds the plug-in under /usr/lib/lv2 and that the installed renderer
# runs, then removes it and checks that every file it installed is gone.
# Needs root; exits 77 (skipped) otherwise.
# Usage: check-debian-package.sh PACKAGE_DIR VERSION LV2_URI [with-clap|without-clap]
set -euo pipefail
packages="$1"
version="$2"
uri="$3"
clap="${4:-without-clap}"
package=vesk-q84d

if [ "$(id -u)" -ne 0 ]; then
    echo "SKIPPED: installing the Debian package needs root (dpkg -i into /usr); CI runs this as root"
    exit 77
fi
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    echo "FAIL: a $package package is already installed on this machine; remove it first (dpkg -r $package)"
    exit 1
fi

work="$(mktemp -d)"
installed=0
cleanup() {
    if [ "$installed" -eq 1 ]; then
        dpkg -r "$package" > /dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home"
mkdir -p "$HOME"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

deb="$packages/${package}_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb") in $packages:"; ls "$packages"; exit 1; }

for field in Maintainer Description Depends; do
    [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
done
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libc6' <<< "$depends" || fail "the dependencies do not come from the binaries: $depends"
# What the framework opens with dlopen: libXext or no window at all, the others for cursors and screens.
grep -q 'libxext6' <<< "$depends" || fail "the package does not depend on libxext6: $depends"
for library in libxcursor1 libxinerama1 libxrandr2; do
    grep -q "$library" <<< "$(dpkg-deb -f "$deb" Recommends)" || fail "the package does not recommend $library"
done
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"

contents="$(dpkg-deb -c "$deb")"
for path in "./usr/lib/vst3/Vesk Q84D.vst3/" "./usr/lib/lv2/Vesk Q84D.lv2/manifest.ttl" "./usr/bin/vesk-q84d-render" \
    "./usr/bin/vesk-q84d-analyze" "./usr/bin/vesk-q84d" "./usr/share/man/man1/vesk-q84d-render.1.gz" \
    "./usr/share/man/man1/vesk-q84d-analyze.1.gz" "./usr/share/doc/vesk-q84d/LICENSE" \
    "./usr/share/doc/vesk-q84d/LICENSE.DejaVu-fonts" "./usr/share/doc/vesk-q84d/copyright" \
    "./usr/share/applications/com.veskaudio.q84d.desktop" "./usr/share/metainfo/com.veskaudio.q84d.metainfo.xml" \
    "./usr/share/icons/hicolor/48x48/apps/com.veskaudio.q84d.png"; do
    grep -qF -- "$path" <<< "$contents" || fail "the package does not hold $path"
done
if [ "$clap" = with-clap ]; then
    grep -qF -- "./usr/lib/clap/Vesk Q84D.clap" <<< "$contents" || fail "the package does not hold the CLAP plug-in"
fi

dpkg -i "$deb" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; exit 1; }
installed=1

# lv2ls with no LV2_PATH looks where hosts do: ~/.lv2 (empty here), /usr/local/lib/lv2 and /usr/lib/lv2.
# (Outputs are read whole before grep: grep -q stopping early would break the pipe.)
plugins="$(unset LV2_PATH; lv2ls 2>&1)" || true
grep -qx "$uri" <<< "$plugins" || fail "lv2ls does not find $uri"
info="$(unset LV2_PATH; lv2info "$uri" 2>&1)" || true
grep -q "file:///usr/lib/lv2/" <<< "$info" || fail "lv2info does not place $uri under /usr/lib/lv2:
$info"

/usr/bin/vesk-q84d-render --rate 8000 --out "$work/demo.wav" > "$work/render.log" 2>&1 \
    || { cat "$work/render.log"; fail "the installed renderer failed"; }
[ -s "$work/demo.wav" ] || fail "the installed renderer wrote no file"

files="$(dpkg-query -L "$package" | while read -r path; do [ -d "$path" ] || echo "$path"; done)"
dpkg -r "$package" > "$work/dpkg-r.log" 2>&1 || { cat "$work/dpkg-r.log"; exit 1; }
installed=0
while read -r path; do
    [ ! -e "$path" ] || fail "dpkg -r left $path behind"
done <<< "$files"
for bundle in "/usr/lib/lv2/Vesk Q84D.lv2" "/usr/lib/vst3/Vesk Q84D.vst3" /usr/share/doc/vesk-q84d; do
    [ ! -e "$bundle" ] || fail "dpkg -r left $bundle behind"
done

[ "$failures" -eq 0 ] || exit 1
echo "$(basename "$deb"): built, installed, found by lv2ls, run and removed"
