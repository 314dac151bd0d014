#!/usr/bin/env bash
# Renders the editor preview of two Standalone builds (for instance one on JUCE 7, one on
# JUCE 8) at the L and S sizes and compares them region by region, so that a missing glyph
# or a moved element fails while anti-aliasing differences pass.
#
#   compare-previews.sh REFERENCE_APP APP
#
# Each Standalone runs headless under Xvfb with a HOME of its own; the editor size comes
# from the size file there.
set -u

reference="${1:-}"
candidate="${2:-}"
here="$(cd "$(dirname "$0")" && pwd)"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -n "$reference" ] && [ -n "$candidate" ] || fail "usage: compare-previews.sh REFERENCE_APP APP"
[ -x "$reference" ] || fail "no reference Standalone at '$reference': build it first (the other framework's build folder)"
[ -x "$candidate" ] || fail "no Standalone at '$candidate': build the VeskQ84D_Standalone target"
command -v xvfb-run >/dev/null || fail "xvfb-run is not installed: install Debian's xvfb and xauth packages (scripts/install-deps.sh)"
# Debian's python3, whose numpy and PIL the packages provide, before any other on the PATH.
python="$(command -v /usr/bin/python3 || command -v python3 || true)"
[ -n "$python" ] && "$python" -c "import numpy, PIL" 2>/dev/null || fail "python3 with numpy and PIL is needed: install python3-numpy and python3-pil (scripts/install-deps.sh)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR XDG_DATA_HOME

# render APP WIDTH HEIGHT IMAGE
render() {
    local home="$work/home-$RANDOM$RANDOM"
    local sizes="$home/Documents/Vesk Plugins/Vesk Q84D Saturator"
    mkdir -p "$sizes"
    printf '{"width": %s, "height": %s}' "$2" "$3" > "$sizes/editor-size.json"
    HOME="$home" timeout 120 xvfb-run -a -s "-screen 0 1920x1080x24" "$1" "--render-preview=$4" \
        > "$work/log" 2>&1
    [ -f "$4" ] || fail "'$1' wrote no preview at $2 x $3; its output: $(cat "$work/log")"
}

status=0
for size in "L 1536 800" "S 960 500"; do
    set -- $size
    render "$reference" "$2" "$3" "$work/reference-$1.png"
    render "$candidate" "$2" "$3" "$work/candidate-$1.png"
    echo "== Editor at $1"
    "$python" "$here/compare_previews.py" "$work/reference-$1.png" "$work/candidate-$1.png" || status=1
done
exit $status
