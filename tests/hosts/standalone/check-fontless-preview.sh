#!/usr/bin/env bash
# The editor's lettering needs no font on the machine: the Standalone renders its preview once
# as usual and once with every font folder and font configuration hidden from it (a private
# mount namespace with empty folders mounted over them, as on a minimal system without
# fonts), and the two previews must be the same image.
#
#   check-fontless-preview.sh APP
#
# Exits 77 (skipped) when the kernel does not allow a private mount namespace here; in CI
# (CI=true), where every promised check runs, that fails instead.
set -u

app="${1:-}"
here="$(cd "$(dirname "$0")" && pwd)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -x "$app" ] || fail "no Standalone at '$app': build the VeskQ84D_Standalone target"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed: install Debian's xvfb and xauth packages (scripts/install-deps.sh)"
command -v unshare >/dev/null || fail "unshare is missing (Debian's util-linux)"
python="$(command -v /usr/bin/python3 || command -v python3 || true)"
[ -n "$python" ] && "$python" -c "import numpy, PIL" 2>/dev/null || fail "python3 with numpy and PIL is needed: install python3-numpy and python3-pil (scripts/install-deps.sh)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR XDG_DATA_HOME JUCE_FONT_PATH
mkdir -p "$work/empty"

# Where the framework and fontconfig look for fonts and for the files that list font folders.
export FONT_PLACES="/etc/fonts /usr/share/fonts /usr/local/share/fonts /usr/local/etc/fonts /usr/share/defaults/fonts /usr/X11R6/lib/X11/fonts /usr/share/X11/fonts"
export EMPTY_FOLDER="$work/empty"
hide_fonts='for place in $FONT_PLACES; do
                if [ -d "$place" ]; then mount --bind "$EMPTY_FOLDER" "$place" || exit 97; fi
            done
            exec "$@"'

# A mount namespace of its own: as root inside a user namespace where that is allowed, else
# with the mount privilege the caller has.
if unshare -rm true 2>/dev/null; then
    namespace=(unshare -rm)
elif unshare -m true 2>/dev/null; then
    namespace=(unshare -m)
else
    reason="no private mount namespace is allowed here (unshare -m failed), so the fonts cannot be hidden"
    [ "${CI:-}" != true ] || fail "$reason; in CI this check must run: allow unprivileged user namespaces (kernel.unprivileged_userns_clone=1) or run the tests as root"
    echo "SKIPPED: $reason"
    exit 77
fi

# without_fonts COMMAND...: runs the command with the font places hidden.
without_fonts() {
    "${namespace[@]}" bash -c "$hide_fonts" _ "$@"
}

without_fonts true || fail "could not mount an empty folder over the font folders"
left="$(without_fonts bash -c 'find $FONT_PLACES -type f 2>/dev/null | head -3')"
[ -z "$left" ] || fail "the fonts are not hidden; still visible: $left"
if command -v fc-list > /dev/null; then
    listed="$(without_fonts fc-list 2>/dev/null | head -3)"
    [ -z "$listed" ] || fail "fontconfig still lists fonts with the font folders hidden: $listed"
fi

# render IMAGE [WRAPPER...]: the editor at its full size, with a HOME of its own.
render() {
    local image="$1"
    shift
    local home="$work/home-$RANDOM$RANDOM"
    mkdir -p "$home"
    HOME="$home" timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" "$@" "$app" "--render-preview=$image" \
        > "$work/log" 2>&1
    [ -f "$image" ] || fail "no preview at '$image'; the Standalone's output: $(cat "$work/log")"
}

render "$work/with-fonts.png"
render "$work/without-fonts.png" "${namespace[@]}" bash -c "$hide_fonts" _

"$python" - "$work/with-fonts.png" "$work/without-fonts.png" <<'PYTHON' || status=1
import sys
import numpy as np
from PIL import Image

with_fonts, without_fonts = (np.asarray(Image.open(path).convert("RGBA"), dtype=np.int16) for path in sys.argv[1:3])
if with_fonts.shape != without_fonts.shape:
    sys.exit(f"FAIL: the previews differ in size: {with_fonts.shape} and {without_fonts.shape}")
different = np.abs(with_fonts - without_fonts).max(axis=-1) > 0
print(f"pixels that differ without fonts: {different.sum()} of {different.size}")
if different.any():
    ys, xs = np.nonzero(different)
    sys.exit(f"FAIL: the preview without fonts differs from the one with them, within x {xs.min()}..{xs.max()}, y {ys.min()}..{ys.max()}")
PYTHON
if [ "${status:-0}" -ne 0 ]; then
    "$python" "$here/compare_previews.py" "$work/with-fonts.png" "$work/without-fonts.png"
    exit 1
fi
echo "the preview without any font on the machine equals the one with them"
