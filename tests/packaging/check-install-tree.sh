#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks the tree: the bundles where hosts
# look for them, the Standalone and every tool in bin with a man page each, the README and
# the licence, and nothing anywhere else. Then lv2ls finds the installed bundle and the
# installed renderer runs.
# Usage: check-install-tree.sh BUILD_DIR LV2_URI
set -euo pipefail
build="$1"
uri="$2"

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
    "share/doc/vesk-q84d/LICENSE"; do
    [ -f "$prefix/$file" ] || fail "$file is not installed"
done

compgen -G "$prefix/lib/lv2/Vesk Q84D.lv2/*.so" > /dev/null || fail "the LV2 bundle holds no plug-in library"
if [ -f "$build/VeskQ84D_artefacts/Release/CLAP/Vesk Q84D.clap" ]; then
    [ -f "$prefix/lib/clap/Vesk Q84D.clap" ] || fail "lib/clap/Vesk Q84D.clap is not installed"
fi
[ -x "$prefix/bin/vesk-q84d" ] || fail "the Standalone is not installed as bin/vesk-q84d"
[ -x "$prefix/bin/vesk-q84d-render" ] || fail "bin/vesk-q84d-render is not installed"

# Every command-line tool has its page, written from its own --help.
for tool in "$prefix"/bin/vesk-q84d-*; do
    name="$(basename "$tool")"
    page="$prefix/share/man/man1/$name.1"
    if [ ! -f "$page" ]; then
        fail "no man page for $name"
    elif ! grep -q '^\.TH' "$page" || ! grep -q '^\.SH DESCRIPTION' "$page"; then
        fail "the man page of $name does not read like one"
    fi
done
grep -q -- 'out\\-dir' "$prefix/share/man/man1/vesk-q84d-render.1" \
    || fail "the renderer's man page does not list --out-dir"

# Nothing outside the folders the install promises.
stray="$(cd "$prefix" && find . -type f \
    ! -path './lib/lv2/Vesk Q84D.lv2/*' ! -path './lib/vst3/Vesk Q84D.vst3/*' ! -path './lib/clap/Vesk Q84D.clap' \
    ! -path './bin/*' ! -path './share/man/man1/*' ! -path './share/doc/vesk-q84d/*')"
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

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed; installed files:"
    (cd "$prefix" && find . -type f | sort)
    exit 1
fi
echo "install tree in $prefix: complete"
