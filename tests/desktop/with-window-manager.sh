#!/usr/bin/env bash
# Runs a command on a fresh virtual X display (Xvfb) with a window manager (openbox), as on a
# user's desktop, and with a HOME of its own:  with-window-manager.sh COMMAND [ARGS...]
# Exits with the command's status; fails with the reason when something is missing.
set -u

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ $# -ge 1 ] || fail "usage: with-window-manager.sh COMMAND [ARGS...]"
for tool in xvfb-run xauth openbox xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed: install Debian's xvfb, xauth, openbox and x11-utils (scripts/install-deps.sh)"
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DOCUMENTS_DIR XDG_DATA_HOME

# Inside the X session: start the window manager, wait until it has taken the display, run
# the command, then stop the window manager by its own process id.
cat > "$work/session.sh" <<'INNER'
openbox --sm-disable > "$HOME/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "the window manager did not start within 10 s: $(cat "$HOME/openbox.log")" >&2
    kill "$wm" 2>/dev/null
    exit 75
fi
"$@"
status=$?
kill "$wm" 2>/dev/null
wait "$wm" 2>/dev/null
exit $status
INNER

# Now and then the window manager cannot open a display that xvfb-run has just set up (seen
# with several virtual displays starting at once): a new display is tried, at most three times.
for attempt in 1 2 3; do
    xvfb-run -a -s "-screen 0 2400x1400x24 -nolisten tcp" bash "$work/session.sh" "$@"
    status=$?
    [ $status -eq 75 ] || exit $status
    echo "the window manager did not start on the virtual display (attempt $attempt of 3)" >&2
done
fail "the window manager did not start on three virtual displays"
