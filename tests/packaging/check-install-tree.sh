#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the bundles where hosts
# look for them, the Standalone and every tool in bin with a man page each, the Standalone's
# desktop entry, icons and AppStream description (validated), the README and the licences,
# and nothing anywhere else. Then lv2ls finds the installed bundle and the installed tools run.
# Last, per-user bundle folders as the README shows them, written "~/.vst3" (as a shell leaves
# it) and "$HOME/.lv2": a second configuration of the sources installs the built bundles there.
# Usage: check-install-tree.sh BUILD_DIR LV2_URI SOURCE_DIR
set -euo pipefail
build="$1"
uri="$2"
source_dir="$3"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"
prefix="$work/prefix"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; exit 1; }

for file in \
    "lib/lv2/Vesk Q84D.lv2/manifest.ttl" \
    "lib/lv2/Vesk Q84D.lv2/dsp.ttl" \
    "lib/vst3/Vesk Q84D.vst3/Contents/$(uname -m)-linux/Vesk Q84D.so" \
    "share/doc/vesk-q84d/README.md" \
    "share/doc/vesk-q84d/LICENSE" \
    "share/doc/vesk-q84d/LICENSE.DejaVu-fonts" \
    "share/doc/vesk-q84d/copyright" \
    "share/doc/vesk-q84d/changelog.gz" \
    "share/applications/com.veskaudio.q84d.desktop" \
    "share/metainfo/com.veskaudio.q84d.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/com.veskaudio.q84d.svg"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done

compgen -G "$prefix/lib/lv2/Vesk Q84D.lv2/*.so" > /dev/null || fail "the LV2 bundle holds no plug-in library"
if [ -f "$build/VeskQ84D_artefacts/Release/CLAP/Vesk Q84D.clap" ]; then
    [ -f "$prefix/lib/clap/Vesk Q84D.clap" ] || fail "lib/clap/Vesk Q84D.clap is not installed"
fi
[ -x "$prefix/bin/vesk-q84d" ] || fail "the Standalone is not installed as bin/vesk-q84d"
for tool in vesk-q84d-render vesk-q84d-analyze; do
    [ -x "$prefix/bin/$tool" ] || fail "bin/$tool is not installed"
done

# Every command has its page, compressed: the tools' written from their own --help.
for tool in "$prefix"/bin/vesk-q84d "$prefix"/bin/vesk-q84d-*; do
    name="$(basename "$tool")"
    page="$prefix/share/man/man1/$name.1.gz"
    if [ ! -f "$page" ]; then
        fail "no compressed man page for $name"
    elif ! zcat "$page" | grep -q '^\.TH' || ! zcat "$page" | grep -q '^\.SH DESCRIPTION'; then
        fail "the man page of $name does not read like one"
    fi
done
# Every tool completes its options in bash, from the script it prints itself.
for tool in "$prefix"/bin/vesk-q84d-*; do
    name="$(basename "$tool")"
    grep -q "^complete -F .* $name\$" "$prefix/share/bash-completion/completions/$name" 2>/dev/null \
        || fail "no bash completion for $name"
done
zcat "$prefix/share/man/man1/vesk-q84d-render.1.gz" | grep -q -- 'out\\-dir' \
    || fail "the renderer's man page does not list --out-dir"

# The Standalone as a desktop application: icons at the usual sizes, each as large as its folder says.
for size in 16 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/com.veskaudio.q84d.png"
    if [ ! -f "$icon" ]; then
        fail "no ${size} x ${size} icon"
    else
        read -r w1 w2 w3 w4 h1 h2 h3 h4 < <(od -An -tu1 -j16 -N8 "$icon")
        [ $(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 )) -eq "$size" ] && [ $(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 )) -eq "$size" ] \
            || fail "the icon in ${size}x${size} is not ${size} x ${size} pixels"
    fi
done
if command -v desktop-file-validate > /dev/null; then
    desktop-file-validate "$prefix/share/applications/com.veskaudio.q84d.desktop" || fail "the desktop entry does not validate"
else
    fail "desktop-file-validate is missing: install Debian's desktop-file-utils (scripts/install-deps.sh)"
fi
grep -qx 'Exec=vesk-q84d' "$prefix/share/applications/com.veskaudio.q84d.desktop" || fail "the desktop entry does not start bin/vesk-q84d"
if command -v appstreamcli > /dev/null; then
    appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.veskaudio.q84d.metainfo.xml" \
        || fail "the AppStream description does not validate"
else
    fail "appstreamcli is missing: install Debian's appstream (scripts/install-deps.sh)"
fi
for format in VST3 LV2; do
    grep -q "$format plug-in" "$prefix/share/metainfo/com.veskaudio.q84d.metainfo.xml" || fail "the AppStream description does not name the $format plug-in"
done

# Nothing outside the folders the install promises.
stray="$(cd "$prefix" && find . -type f \
    ! -path './lib/lv2/Vesk Q84D.lv2/*' ! -path './lib/vst3/Vesk Q84D.vst3/*' ! -path './lib/clap/Vesk Q84D.clap' \
    ! -path './bin/*' ! -path './share/man/man1/*' ! -path './share/doc/vesk-q84d/*' \
    ! -path './share/bash-completion/completions/*' ! -path './share/lintian/overrides/vesk-q84d' \
    ! -path './share/applications/com.veskaudio.q84d.desktop' ! -path './share/metainfo/com.veskaudio.q84d.metainfo.xml' \
    ! -path './share/icons/hicolor/*/apps/com.veskaudio.q84d.*')"
[ -z "$stray" ] || fail "files installed outside the promised folders: $stray"

# A host finds the installed bundle through LV2_PATH, as the README tells users.
if command -v lv2ls > /dev/null; then
    grep -qx "$uri" <<< "$(LV2_PATH="$prefix/lib/lv2" lv2ls 2>&1)" || fail "lv2ls does not find $uri in $prefix/lib/lv2"
else
    fail "lv2ls is missing: install Debian's lilv-utils (scripts/install-deps.sh)"
fi

"$prefix/bin/vesk-q84d-render" --rate 8000 --out "$work/demo.wav" > "$work/render.log" 2>&1 \
    || { cat "$work/render.log"; fail "the installed renderer failed"; }
[ -s "$work/demo.wav" ] || fail "the installed renderer wrote no file"
"$prefix/bin/vesk-q84d-analyze" --help > "$work/analyze.log" 2>&1 || { cat "$work/analyze.log"; fail "the installed measurement tool failed"; }

# The per-user folders, through a second configuration of the same sources that installs the
# bundles this build made (its artefacts folder is the build's).
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
user_build="$work/per-user-build"
mkdir -p "$user_build"
ln -s "$build/VeskQ84D_artefacts" "$user_build/VeskQ84D_artefacts"
configure_user_build() {
    cmake -S "$source_dir" -B "$user_build" -G "$(cache_value CMAKE_GENERATOR)" \
        -DCMAKE_BUILD_TYPE="$(cache_value CMAKE_BUILD_TYPE)" -DVESK_JUCE_SOURCE_DIR="$(cache_value VESK_JUCE_SOURCE_DIR)" \
        -DVESK_BUILD_TESTS=OFF "$@" > "$work/configure.log" 2>&1
}
if ! configure_user_build '-DVESK_INSTALL_VST3_DIR=~/.vst3' "-DVESK_INSTALL_LV2_DIR=$HOME/.lv2"; then
    cat "$work/configure.log"
    fail "the sources do not configure with VESK_INSTALL_VST3_DIR=~/.vst3"
else
    for format in vst3 lv2; do
        cmake --install "$user_build" --component "$format" > "$work/install-$format.log" 2>&1 \
            || { cat "$work/install-$format.log"; fail "the $format bundle does not install into ~/.$format"; }
    done
    [ -f "$HOME/.vst3/Vesk Q84D.vst3/Contents/$(uname -m)-linux/Vesk Q84D.so" ] || fail "VESK_INSTALL_VST3_DIR=~/.vst3 did not put the bundle into \$HOME/.vst3"
    [ -f "$HOME/.lv2/Vesk Q84D.lv2/manifest.ttl" ] || fail "VESK_INSTALL_LV2_DIR=\$HOME/.lv2 did not put the bundle into \$HOME/.lv2"
    [ ! -e "$user_build/~" ] && [ ! -e "$HOME/~" ] || fail "a folder named ~ was made"
fi
# Another user's home folder is not guessed: the configuration stops and says what to write.
if configure_user_build '-DVESK_INSTALL_VST3_DIR=~someone/.vst3'; then
    fail "VESK_INSTALL_VST3_DIR=~someone/.vst3 was accepted"
elif ! grep -q "write the folder in full" "$work/configure.log"; then
    cat "$work/configure.log"
    fail "VESK_INSTALL_VST3_DIR=~someone/.vst3 was refused without saying what to write"
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed; installed files:"
    (cd "$prefix" && find . -type f | sort)
    exit 1
fi
echo "install tree in $prefix: complete"
