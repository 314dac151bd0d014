# Shared by the desktop host checks (sourced, not run): drive the editor inside a host's window
# with xdotool and check the sizes of the editor's window and of the host's window around it.
# The caller sets top (the host's top-level window) and host_name (for messages), and defines
# fail MESSAGE; find_editor_and_frame then sets plugin (the editor's X window) and extra_w and
# extra_h (what the host's window adds around the editor).

# The editor's own window: the deepest window inside the host's window WINDOW that has SIZE.
editor_window_inside() { xwininfo -tree -id "$1" | awk -v size=" $2+" 'index($0, size) { id = $1 } END { print id }'; }

size_of() { xwininfo -id "$1" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }

# Finds the 1536 x 800 editor inside the host's window, waits for the host's first layout pass
# and the editor's first paint (a click before them can be lost), then sets plugin, extra_w
# and extra_h.
find_editor_and_frame() {
    plugin=""
    for _ in $(seq 1 100); do
        plugin="$(editor_window_inside "$top" 1536x800)"
        [ -n "$plugin" ] && break
        sleep 0.1
    done
    [ -n "$plugin" ] || fail "no 1536 x 800 editor window inside $host_name; its windows: $(xwininfo -tree -id "$top")"
    sleep 2

    local top_w top_h
    read -r top_w top_h < <(size_of "$top" | tr x ' ')
    extra_w=$((top_w - 1536))
    extra_h=$((top_h - 800))
    echo "$host_name: ${top_w} x ${top_h} around the 1536 x 800 editor"
}

# Waits until the editor has the size and the host's window fits it with the same frame.
expect_size() {
    local what="$1" want="$2" plugin_size top_size
    for _ in $(seq 1 50); do
        plugin_size="$(size_of "$plugin")"
        top_size="$(size_of "$top")"
        if [ "$plugin_size" = "$want" ]; then
            local w="${want%x*}" h="${want#*x}"
            [ "$top_size" = "$((w + extra_w))x$((h + extra_h))" ] && { echo "$what: editor $plugin_size, $host_name $top_size"; return 0; }
        fi
        sleep 0.1
    done
    fail "$what: expected the editor at $want in a window of $((${want%x*} + extra_w))x$((${want#*x} + extra_h)); after 5 s the editor is $plugin_size and $host_name $top_size"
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

# S, M, L and S again with the size buttons at (1293, 111), (1337, 111), (1381, 111) on the
# design canvas, then the corner grip growing from S and shrinking from L.
check_sizes_and_corner() {
    click_design 1293 111; expect_size "S" "960x500"
    click_design 1337 111; expect_size "M" "1152x600"
    click_design 1381 111; expect_size "L" "1536x800"
    click_design 1293 111; expect_size "S after L" "960x500"

    drag_corner_to 1250 660;  expect_corner_size "corner grip, growing" 1100 1400
    click_design 1381 111;    expect_size "L again" "1536x800"
    drag_corner_to 1150 600;  expect_corner_size "corner grip, shrinking" 1000 1300
}
