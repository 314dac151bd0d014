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
for tool in jalv.gtk3 jackd jack_wait xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed: install Debian's jalv, jackd2, xdotool and x11-utils (scripts/install-deps.sh)"
done

. "$(dirname "$0")/window-size-checks.sh"
host_name="jalv's window"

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

# A JACK server of this run's own, so that parallel runs never meet. JACK keeps one table of
# at most eight servers for the whole machine, and an entry whose server was killed before it
# could sign off stays there until a server of the same name starts: a new name for every run
# would fill the table for good. The run takes the first of four fixed names not in use.
export JACK_NO_AUDIO_RESERVATION=1
for slot in 0 1 2 3; do
    export JACK_DEFAULT_SERVER="vesk-jalv-resize-$slot"
    [ "$(jack_wait --check 2>/dev/null)" = running ] && continue
    jackd --no-realtime -d dummy -r 48000 -p 256 > "$work/jack.log" 2>&1 &
    jack_pid=$!
    jack_wait --wait --timeout 10 > /dev/null 2>&1 && kill -0 "$jack_pid" 2>/dev/null && break
    kill "$jack_pid" 2>/dev/null
    wait "$jack_pid" 2>/dev/null
    jack_pid=""
done
[ -n "$jack_pid" ] || { echo "--- jackd's output:" >&2; tail -n 10 "$work/jack.log" >&2; fail "no JACK dummy server would start"; }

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

find_editor_and_frame

check_sizes_and_corner

echo "jalv's window followed every size change made in the editor"
