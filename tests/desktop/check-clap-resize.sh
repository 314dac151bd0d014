#!/usr/bin/env bash
# Drives the CLAP editor inside the window of our own CLAP host (vesk-clap-host --editor), on
# the virtual desktop that with-window-manager.sh provides, through CLAP's X11 GUI extension:
# the editor opens at its remembered size, the host's window follows every size change made in
# the editor (the plug-in's request_resize: the S, M and L buttons and the corner grip), sizes
# the host gives are adjusted to the aspect ratio and the limits (adjust_size), and the
# display scale the host hands over (set_scale) multiplies the size.   check-clap-resize.sh VESK_CLAP_HOST PLUGIN.clap
set -u

host="${1:-}"
plugin_file="${2:-}"

fail() {
    echo "FAIL: $*" >&2
    [ -n "${work:-}" ] && [ -f "$work/host.log" ] && { echo "--- the host's output:" >&2; tail -n 30 "$work/host.log" >&2; }
    exit 1
}

[ -x "$host" ] && [ -f "$plugin_file" ] || fail "usage: check-clap-resize.sh VESK_CLAP_HOST PLUGIN.clap (no host at '$host' or no plug-in at '$plugin_file')"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this through with-window-manager.sh"
for tool in xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed: install Debian's xdotool and x11-utils (scripts/install-deps.sh)"
done

. "$(dirname "$0")/window-size-checks.sh"
host_name="the CLAP host's window"

work="$(mktemp -d)"
host_pid=""
cleanup() {
    [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

"$host" --plugin "$plugin_file" --editor 120 > "$work/host.log" 2>&1 &
host_pid=$!
top=""
for _ in $(seq 1 300); do
    top="$(xdotool search --name '^Vesk Q84D$' 2>/dev/null | head -n 1)"
    [ -n "$top" ] && break
    kill -0 "$host_pid" 2>/dev/null || fail "the CLAP host ended before opening its window"
    sleep 0.1
done
[ -n "$top" ] || fail "the CLAP host did not open a window named 'Vesk Q84D' within 30 s"

# No size file in this HOME: the editor opens at its largest size, 1536 x 800.
find_editor_and_frame
[ "$extra_w" -eq 0 ] && [ "$extra_h" -eq 0 ] || fail "the host's window is not the editor's size: $extra_w x $extra_h more"

check_sizes_and_corner

# The host resizes its window (the user drags the window's frame): the plug-in's adjust_size
# keeps the 1.92 aspect ratio, from the height, and the limits of 960 x 500 .. 1536 x 800.
host_resize() {
    xdotool windowsize "$top" "$1" "$2"
    expect_size "host resize to $1 x $2" "$3"
}
host_resize 1000 700 1344x700
host_resize 2000 1200 1536x800
host_resize 500 300 960x500
host_resize 1300 600 1152x600

echo "the CLAP host's window followed every size change made in the editor, and the editor every size the host gave"

# Opened again, on a display the host scales by 1.25: the editor comes back at the size it was
# left at, 1152 x 600, times 1.25.
kill "$host_pid" 2>/dev/null
wait "$host_pid" 2>/dev/null
"$host" --plugin "$plugin_file" --editor 60 --scale 1.25 > "$work/host.log" 2>&1 &
host_pid=$!
top=""
for _ in $(seq 1 300); do
    top="$(xdotool search --name '^Vesk Q84D$' 2>/dev/null | head -n 1)"
    [ -n "$top" ] && break
    sleep 0.1
done
[ -n "$top" ] || fail "the CLAP host did not open its window again at scale 1.25"
for _ in $(seq 1 100); do
    plugin="$(editor_window_inside "$top" 1440x750)"
    [ -n "$plugin" ] && break
    sleep 0.1
done
[ -n "$plugin" ] || fail "no 1440 x 750 editor at scale 1.25; the host's windows: $(xwininfo -tree -id "$top")"
[ "$(size_of "$top")" = "1440x750" ] || fail "at scale 1.25 the host's window is $(size_of "$top"), not 1440x750"
echo "reopened at scale 1.25: editor and host's window 1440 x 750"
