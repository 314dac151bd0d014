#!/usr/bin/env bash
# Opens the VST3 or LV2 editor in Ardour 7's own plug-in window, on a virtual desktop with a
# window manager (with-window-manager.sh), and checks that Ardour's window follows every size
# change made in the editor: the S, M and L buttons and the corner grip, growing and shrinking.
# A session holding the plug-in is made with Ardour's Lua session tool and opened in Ardour's
# GUI with the "None (Dummy)" audio backend and the plug-in's window marked open.
#   check-ardour-resize.sh VST3 VST3_BUNDLE
#   check-ardour-resize.sh LV2 LV2_BUNDLE PLUGIN_URI
# Skipped (status 77) with one line when the display tools or Ardour are not installed.
set -u

here="$(cd "$(dirname "$0")" && pwd)"
session_scripts="$here/../hosts/ardour"
ardour_libraries=/usr/lib/ardour7

if [ "${1:-}" != "--on-this-display" ]; then
    missing=""
    for tool in xvfb-run xauth openbox xprop xwininfo xdotool ardour ardour7-lua; do
        command -v "$tool" >/dev/null || missing="$missing $tool"
    done
    [ -x "$ardour_libraries/ardour-vst3-scanner" ] || missing="$missing ardour-vst3-scanner"
    if [ -n "$missing" ]; then
        echo "SKIPPED: not installed:$missing (Debian's xvfb, xauth, openbox, x11-utils, xdotool and ardour: scripts/install-deps.sh)"
        exit 77
    fi
    exec bash "$here/with-window-manager.sh" bash "$0" --on-this-display "$@"
fi
shift

format="${1:-}"
bundle="${2:-}"
lv2_uri="${3:-}"
work="$HOME/ardour-resize"
ardour_pid=""

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/ardour.log" ] && { echo "--- Ardour's last words:" >&2; tail -n 20 "$work/ardour.log" >&2; }
    exit 1
}

stop_ardour() {
    [ -n "$ardour_pid" ] || return
    kill "$ardour_pid" 2>/dev/null
    for _ in $(seq 1 50); do
        kill -0 "$ardour_pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$ardour_pid" 2>/dev/null
    wait "$ardour_pid" 2>/dev/null
    ardour_pid=""
}
trap stop_ardour EXIT

[ -d "$bundle" ] && { [ "$format" = VST3 ] || { [ "$format" = LV2 ] && [ -n "$lv2_uri" ]; }; } \
    || fail "usage: check-ardour-resize.sh VST3 VST3_BUNDLE | LV2 LV2_BUNDLE PLUGIN_URI (no bundle at '$bundle')"
[ -n "${DISPLAY:-}" ] || fail "no X display"

. "$here/window-size-checks.sh"
host_name="Ardour's window"

install_folder="$HOME/.$(echo "$format" | tr '[:upper:]' '[:lower:]')"
mkdir -p "$work" "$install_folder" "$HOME/.config/ardour7/scripts"
cp -r "$bundle" "$install_folder/" || fail "could not copy $bundle"
installed="$install_folder/$(basename "$bundle")"
plugin_name="$(basename "$bundle")"
plugin_name="${plugin_name%.*}"
export LV2_PATH="$HOME/.lv2"
cp "$session_scripts/test-signal.lua" "$HOME/.config/ardour7/scripts/"

# The session: for the VST3, a first start of the Lua tool sets up Ardour's caches and Ardour's
# own scanner then indexes the plug-in (it keeps a scan only while the bundle is older than its
# cache file, by whole seconds, so the copy is dated back); the session script inserts the
# plug-in and saves.
export VESK_FORMAT="$format" VESK_SESSION="$work/session" VESK_EXPORT="$work/export" VESK_FRAMES=0 VESK_SET=""
run_session_script() {
    VESK_PHASE="$1" VESK_PLUGIN="${2:-}" timeout 120 ardour7-lua "$session_scripts/session.lua" >> "$work/session.log" 2>&1 \
        || fail "Ardour's Lua session tool failed in its $1 phase: $(tail -n 5 "$work/session.log")"
}
plugin_id="$lv2_uri"
if [ "$format" = VST3 ]; then
    run_session_script none
    find "$installed" -exec touch -d '-1 hour' {} +
    LD_LIBRARY_PATH="$ardour_libraries" timeout 120 "$ardour_libraries/ardour-vst3-scanner" -f -q "$installed" >> "$work/session.log" 2>&1 \
        || fail "Ardour's VST3 scanner refused $installed: $(tail -n 5 "$work/session.log")"
    plugin_id="$(cat "$HOME"/.cache/ardour7/vst/*.v3i 2>/dev/null | grep -o 'uid="[0-9A-F]*"' | head -n 1 | cut -d '"' -f 2)"
    [ -n "$plugin_id" ] || fail "Ardour's VST3 scan found no plug-in in $installed"
fi
run_session_script create "$plugin_id"
grep -q "vesk: saved" "$work/session.log" || fail "the session was not saved: $(tail -n 5 "$work/session.log")"

# Ardour reopens the plug-in windows a session was saved with ("P-<route>-<processor>").
session_file="$work/session/vesk.ardour"
route_id="$(grep -o '<Route [^>]*name="Vesk"' "$session_file" | grep -o ' id="[0-9]*"' | grep -o '[0-9]*')"
processor_id="$(grep -o "<Processor id=\"[0-9]*\" name=\"$plugin_name\"" "$session_file" | grep -o 'id="[0-9]*"' | grep -o '[0-9]*')"
[ -n "$route_id" ] && [ -n "$processor_id" ] || fail "no track 'Vesk' holding '$plugin_name' in $session_file"
window_state="<Window name=\"P-$route_id-$processor_id\" visible=\"1\" x-off=\"-1\" y-off=\"-1\" x-size=\"-1\" y-size=\"-1\" custom-ui=\"1\"/>"
sed -i "s|^</Session>|  <Extra><UI>$window_state</UI></Extra>\n</Session>|" "$session_file"

# Ardour's GUI: no first-run assistant (.a7), the dummy audio backend started without asking,
# and no interface scaling, so that the editor's pixels are the design's.
cat > "$HOME/.config/ardour7/config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
CONFIG
cat > "$HOME/.config/ardour7/ui_config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <UI>
    <Option name="font-scale" value="102400"/>
  </UI>
</Ardour>
CONFIG
touch "$HOME/.config/ardour7/.a7"

ardour -n -a "$session_file" > "$work/ardour.log" 2>&1 &
ardour_pid=$!

top=""
for _ in $(seq 1 600); do
    top="$(xdotool search --name "^Vesk: $plugin_name" 2>/dev/null | head -n 1)"
    [ -n "$top" ] && break
    kill -0 "$ardour_pid" 2>/dev/null || fail "Ardour quit before opening the plug-in's window"
    sleep 0.1
done
[ -n "$top" ] || fail "Ardour did not open the plug-in's window within 60 s; its windows: $(xdotool search --name . getwindowname %@ 2>/dev/null | sort -u | tr '\n' '|')"

# The editor comes up at its stored size, 1536 x 800 in a fresh HOME (the VST3 by way of its
# smallest size: see below).
find_editor_and_frame

# Ardour keeps the VST3 window's first size as its minimum for good: the editor opens at its
# smallest size and grows once the window is up. (For the LV2 the minimum follows the editor.)
minimum="$(xprop -id "$top" WM_NORMAL_HINTS | awk '/minimum size/ { print $(NF-2) "x" $NF }')"
[ "$format" = LV2 ] || [ "$minimum" = "$((960 + extra_w))x$((500 + extra_h))" ] \
    || fail "Ardour's window has the minimum size '$minimum', expected the smallest editor's $((960 + extra_w))x$((500 + extra_h))"

check_sizes_and_corner

echo "Ardour's window followed every size change made in the editor"
