#!/usr/bin/env bash
# Drives the LV2 editor inside jalv.gtk3 (a JACK dummy server for its audio), on the virtual
# desktop that with-window-manager.sh provides, and checks that the host's window follows
# every size change made in the editor: the S, M and L buttons and the corner grip, growing
# and shrinking.   check-jalv-resize.sh LV2_BUNDLE_FOLDER PLUGIN_URI
set -u

bundle="${1:-}"
uri="${2:-}"

fail() {
    echo "FAIL: $*" >&2
    [ -n "${work:-}" ] && [ -f "$work/jalv.log" ] && { echo "--- jalv's output:" >&2; tail -n 30 "$work/jalv.log" >&2; }
    exit 1
}

[ -d "$bundle" ] && [ -n "$uri" ] || fail "usage: check-jalv-resize.sh LV2_BUNDLE_FOLDER PLUGIN_URI (no bundle at '$bundle')"
[ -n "${DISPLAY:-}" ] || fail "no X display: run this through with-window-manager.sh"
for tool in jalv.gtk3 jackd xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed: install Debian's jalv, jackd2, xdotool and x11-utils (scripts/install-deps.sh)"
done

work="$(mktemp -d)"
jack_pid=""
jalv_pid=""
cleanup() {
    [ -n "$jalv_pid" ] && kill "$jalv_pid" 2>/dev/null
    [ -n "$jack_pid" ] && kill "$jack_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A JACK server of this run's own, so that parallel runs never meet.
export JACK_DEFAULT_SERVER="vesk-jalv-resize-$$"
export JACK_NO_AUDIO_RESERVATION=1
jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
jack_pid=$!

export LV2_PATH="$(dirname "$bundle")"
for attempt in 1 2 3; do
    sleep 1
    jalv.gtk3 "$uri" > "$work/jalv.log" 2>&1 &
    jalv_pid=$!
    for _ in $(seq 1 300); do
        top="$(xdotool search --name '^Vesk Q84D$' 2>/dev/null | head -n 1)"
        [ -n "$top" ] && break
        kill -0 "$jalv_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "${top:-}" ] && break
    kill "$jalv_pid" 2>/dev/null
    wait "$jalv_pid" 2>/dev/null
    jalv_pid=""
    echo "jalv did not open its window (attempt $attempt; the JACK server may not have been ready)"
done
[ -n "${top:-}" ] || fail "jalv.gtk3 did not open a window named 'Vesk Q84D' within 30 s"

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# The editor's own window is the deepest window inside the host's that has the editor's size.
plugin=""
for _ in $(seq 1 100); do
    plugin="$(xwininfo -tree -id "$top" | awk '/ 1536x800\+/ { id = $1 } END { print id }')"
    [ -n "$plugin" ] && break
    sleep 0.1
done
[ -n "$plugin" ] || fail "no 1536 x 800 editor window inside jalv's window; its windows: $(xwininfo -tree -id "$top")"

# The window is mapped before the host's first layout pass and the editor's first paint are
# done; a click that early can be lost.
sleep 2

read -r top_w top_h < <(size_of "$top" | tr x ' ')
extra_w=$((top_w - 1536))
extra_h=$((top_h - 800))
echo "jalv's window: ${top_w} x ${top_h} around the 1536 x 800 editor"

# Waits until the editor has the size and the host's window fits it with the same frame.
expect_size() {
    local what="$1" want="$2" plugin_size top_size
    for _ in $(seq 1 50); do
        plugin_size="$(size_of "$plugin")"
        top_size="$(size_of "$top")"
        if [ "$plugin_size" = "$want" ]; then
            local w="${want%x*}" h="${want#*x}"
            [ "$top_size" = "$((w + extra_w))x$((h + extra_h))" ] && { echo "$what: editor $plugin_size, jalv's window $top_size"; return 0; }
        fi
        sleep 0.1
    done
    fail "$what: expected the editor at $want in a window of $((${want%x*} + extra_w))x$((${want#*x} + extra_h)); after 5 s the editor is $plugin_size and jalv's window $top_size"
}

# Clicks a point of the 1536 x 800 design canvas at the editor's current size.
click_design() {
    local x="$1" y="$2" w
    w="$(size_of "$plugin")"
    w="${w%x*}"
    xdotool mousemove --window "$plugin" $((x * w / 1536)) $((y * w / 1536)) click 1
}

# Drags the corner grip (the editor's bottom-right corner) to a point of the editor's window.
drag_corner_to() {
    local size w h
    size="$(size_of "$plugin")"
    w="${size%x*}"
    h="${size#*x}"
    xdotool mousemove --window "$plugin" $((w - 4)) $((h - 4)) mousedown 1
    for step in 1 2 3 4; do
        xdotool mousemove --window "$plugin" $((w - 4 + ($1 - w + 4) * step / 4)) $((h - 4 + ($2 - h + 4) * step / 4))
        sleep 0.1
    done
    xdotool mouseup 1
}

# A size from the corner: between the limits, at the 1.92 aspect ratio, and the host's window around it.
expect_corner_size() {
    local what="$1" lower="$2" upper="$3" size w h
    sleep 1
    size="$(size_of "$plugin")"
    w="${size%x*}"
    h="${size#*x}"
    [ "$w" -gt "$lower" ] && [ "$w" -lt "$upper" ] || fail "$what: the editor is ${size}, expected a width between $lower and $upper"
    [ $((w * 100 / h)) -ge 190 ] && [ $((w * 100 / h)) -le 193 ] || fail "$what: the editor is ${size}, not at the 1.92 aspect ratio"
    expect_size "$what" "$size"
}

# Size buttons S, M, L at (1293, 111), (1337, 111), (1381, 111) on the design canvas.
click_design 1293 111; expect_size "S" "960x500"
click_design 1337 111; expect_size "M" "1152x600"
click_design 1381 111; expect_size "L" "1536x800"
click_design 1293 111; expect_size "S after L" "960x500"

drag_corner_to 1250 660;  expect_corner_size "corner grip, growing" 1100 1400
click_design 1381 111;    expect_size "L again" "1536x800"
drag_corner_to 1150 600;  expect_corner_size "corner grip, shrinking" 1000 1300

echo "jalv's window followed every size change made in the editor"
