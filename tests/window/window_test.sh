#!/bin/bash
# The window program for real: tilemap13 under a virtual X server (Xvfb), typed at and moved
# with xdotool, its window captured with ImageMagick's import and checked by shot_check.
#
#   window_test.sh TILEMAP13 SHOT_CHECK EXAMPLES_FOLDER
#
# The map is the example tedata.dat (48 x 30 cells) with the example tileset, shown in a view
# of 38 x 18 tiles: the view covers screen pixels x 10..313, y 20..163, the strip of 38 tiles
# lies at y 168..175. The window opens at 1280 x 960, 4 x 4.8 window pixels per screen pixel,
# so a motion of 2 window pixels across is one driver unit (half a screen pixel) and a motion
# of 4.8 window pixels down is one screen pixel.
set -u
app=$(realpath "$1")
check=$(realpath "$2")
examples=$(realpath "$3")

work=$(mktemp -d)
gif=$work/map/tiles.gif
grid=$work/now.grid.ppm
passed=0
failed=0
app_pid=
xvfb_pid=

finish() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
}
trap finish EXIT

ok() {
    echo "ok - $1"
    passed=$((passed + 1))
}
not_ok() {
    echo "FAIL - $1"
    [ -s "$work/last.err" ] && sed 's/^/    /' "$work/last.err"
    failed=$((failed + 1))
}
report() {
    echo "$passed passed, $failed failed"
    if [ "$failed" -ne 0 ]; then
        echo "screenshots and logs kept in $work"
        exit 1
    fi
    rm -rf "$work"
    exit 0
}
# Ends the run at a failure that leaves nothing more to test.
give_up() {
    not_ok "$1"
    [ -f "$work/map/app.err" ] && sed 's/^/    tilemap13: /' "$work/map/app.err"
    report
}

# A screenshot of the window, reduced to the 320 x 200 screen in $grid.
shot() {
    import -window "$wid" -depth 8 "ppm:$work/now.ppm" 2>"$work/last.err" &&
        "$check" grid "$work/now.ppm" "$grid" >/dev/null 2>"$work/last.err"
}
# Runs a check on fresh screenshots until it holds, for at most 10 seconds.
eventually() {
    local i
    for i in $(seq 50); do
        if shot && "$@" >"$work/last.out" 2>"$work/last.err"; then
            return 0
        fi
        sleep 0.2
    done
    return 1
}
cursor_at() { [ "$("$check" cursor "$grid" "$gif" 2>"$work/last.err")" = "$1 $2" ] || {
    echo "cursor at $("$check" cursor "$grid" "$gif" 2>&1), not $1 $2" >"$work/last.err"
    return 1
}; }
text_at() { "$check" text "$grid" "$gif" "$@"; }
blocks_equal() { "$check" blocks-equal "$grid" "$@"; }
blocks_differ() { "$check" blocks-differ "$grid" "$@"; }
# The port and the buttons are sampled once a frame: a key or a button must stay down for a
# while to be seen (a quarter of a second leaves room for a busy machine).
press() {
    xdotool keydown "$1"
    sleep 0.25
    xdotool keyup "$1"
}
hold() {
    xdotool keydown "$1"
    sleep "$2"
    xdotool keyup "$1"
}
click() {
    xdotool mousedown 1
    sleep 0.25
    xdotool mouseup 1
}
move() { xdotool mousemove_relative -- "$1" "$2"; }
app_running() { kill -0 "$app_pid" 2>/dev/null; }

# Without a display the program says so in one line and ends with status 1.
message=$(env -u DISPLAY -u WAYLAND_DISPLAY timeout 10 "$app" 2>&1 >/dev/null)
status=$?
if [ "$status" -eq 1 ] && [ "$(printf '%s\n' "$message" | wc -l)" -eq 1 ] &&
    [[ $message == "no display: "*tilemap13-headless* ]]; then
    ok "without a display: one line naming tilemap13-headless, status 1"
else
    echo "status $status, message: $message" >"$work/last.err"
    not_ok "without a display: one line naming tilemap13-headless, status 1"
fi

Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for i in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || give_up "Xvfb started"
export DISPLAY=:$(head -n 1 "$work/display")

# Starts the program in the map folder and waits for its window.
start_app() {
    "$app" >app.out 2>app.err &
    app_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^tilemap13' | head -n 1)
    [ -n "$wid" ] || give_up "the window opened"
    xdotool windowfocus --sync "$wid"
}
# Waits up to 5 seconds for the program to end; its status in $status, 255 when it runs on.
app_status() {
    local i
    for i in $(seq 50); do
        app_running || break
        sleep 0.1
    done
    if app_running; then
        status=255
    else
        wait "$app_pid"
        status=$?
        app_pid=
    fi
}

mkdir "$work/map"
cp "$examples/tiles.gif" "$examples/tedata.dat" "$work/map/"
cd "$work/map" || exit 1
start_app

# Start-up: the answers echo after the prompt and Backspace edits them.
xdotool type --delay 50 "38"
if eventually text_at 1 1 "Screen X Tiles:38"; then ok "typing echoes at the prompt"; else not_ok "typing echoes at the prompt"; fi
xdotool key BackSpace
if eventually text_at 1 1 "Screen X Tiles:3 "; then ok "Backspace erases the last character"; else not_ok "Backspace erases the last character"; fi
xdotool type --delay 50 "8"
xdotool key Return
xdotool type --delay 50 "18"
xdotool key Return
xdotool type --delay 50 "1"
xdotool key Return

if eventually "$check" frames "$grid" "$gif" 38 18 38; then
    ok "the frames around view and strip in palette colour 14 at their scaled positions"
else
    give_up "the frames around view and strip in palette colour 14 at their scaled positions"
fi

# The mouse: the driver starts at (320, 100), the view's pixel (160, 100).
if eventually cursor_at 170 120; then ok "the cursor starts at the driver's centre"; else not_ok "the cursor starts at the driver's centre"; fi
move 80 96
if eventually cursor_at 190 140; then ok "the cursor follows the pointer"; else not_ok "the cursor follows the pointer"; fi
move -4000 -4000
if eventually cursor_at 10 20; then ok "the cursor stops at the view's edges"; else not_ok "the cursor stops at the view's edges"; fi

# Tab: the cursor goes to the strip; a click there picks strip slot 10 into the left brush.
press Tab
if eventually cursor_at 10 168; then ok "Tab switches to the strip"; else not_ok "Tab switches to the strip"; fi
move 330 0
if eventually cursor_at 92 168; then ok "the cursor moves along the strip"; else not_ok "the cursor moves along the strip"; fi
click
press Tab
if eventually cursor_at 92 20; then ok "Tab switches back to the map"; else not_ok "Tab switches back to the map"; fi
if eventually blocks_equal 2 2 90 168; then ok "a click in the strip picks its tile for the left brush"; else not_ok "a click in the strip picks its tile for the left brush"; fi

# Painting: cell (10, 0) shows another tile; a click there paints the strip's tile 10.
move 0 40
eventually cursor_at 92 28 || not_ok "the cursor moves one cell down"
if blocks_differ 90 20 90 168; then ok "cell (10, 0) shows another tile before painting"; else not_ok "cell (10, 0) shows another tile before painting"; fi
move 0 -40
eventually cursor_at 92 20 || not_ok "the cursor moves back up"
click
move 0 40
if eventually blocks_equal 90 20 90 168; then ok "painting with a click"; else not_ok "painting with a click"; fi

# Ctrl+F10 frees the mouse: motion no longer moves the cursor. A click into the window takes
# it back and paints nothing.
eventually cursor_at 92 28 || not_ok "the cursor left the painted cell"
xdotool key ctrl+F10
sleep 0.3
move 80 0
sleep 0.5
if shot && cursor_at 92 28; then ok "Ctrl+F10 frees the mouse"; else not_ok "Ctrl+F10 frees the mouse"; fi
xdotool mousemove --window "$wid" 640 480
click
sleep 0.3
move 0 40
if eventually cursor_at 92 36; then ok "a click into the window takes the mouse back"; else not_ok "a click into the window takes the mouse back"; fi
if blocks_differ 90 28 90 168; then ok "that click paints nothing"; else not_ok "that click paints nothing"; fi

# Holding Right scrolls the view to its end (10 cells): the painted cell moves to slot 0.
hold Right 0.5
if eventually blocks_equal 10 20 90 168; then ok "holding Right scrolls the view"; else not_ok "holding Right scrolls the view"; fi
hold Left 0.5
if eventually blocks_equal 90 20 90 168; then ok "holding Left scrolls it back"; else not_ok "holding Left scrolls it back"; fi

# The same picture at another window size, letterboxed (the rows of the frame-rate report
# change every second and are left out).
shot && cp "$grid" "$work/large.grid.ppm" && cp "$work/now.ppm" "$work/large.ppm"
xdotool windowsize "$wid" 1000 600
if eventually "$check" same "$work/large.grid.ppm" "$grid" 184 && [ "$(identify -format %wx%h "$work/now.ppm")" = 1000x600 ]; then
    ok "a painted map at 1280 x 960 and at 1000 x 600 shows the same picture scaled"
else
    not_ok "a painted map at 1280 x 960 and at 1000 x 600 shows the same picture scaled"
fi
# Now 800 window pixels show the 320 pixels: 80 window pixels move 32 screen pixels.
move 80 0
if eventually cursor_at 124 36; then ok "the cursor moves in proportion at the new size"; else not_ok "the cursor moves in proportion at the new size"; fi

# Closing the window asks the editor's own question; n goes on editing.
"$check" close "$wid"
if eventually text_at 25 1 "Quit? Y/N:"; then ok "closing the window asks Quit? Y/N:"; else not_ok "closing the window asks Quit? Y/N:"; fi
xdotool type --delay 50 "n"
xdotool key Return
if eventually "$check" frames "$grid" "$gif" 38 18 38 && ! text_at 25 1 "Quit? Y/N:" 2>/dev/null && app_running; then
    ok "answering n goes on editing"
else
    not_ok "answering n goes on editing"
fi

# Q asks too; y ends the program with status 0.
press q
if eventually text_at 25 1 "Quit? Y/N:"; then ok "Q asks Quit? Y/N:"; else not_ok "Q asks Quit? Y/N:"; fi
xdotool type --delay 50 "y"
xdotool key Return
app_status
if [ "$status" -eq 0 ]; then ok "y ends the program with status 0"; else
    echo "status $status" >"$work/last.err"
    not_ok "y ends the program with status 0"
fi

# Before the first frame there is no map to lose: a close ends the program at once.
start_app
eventually text_at 1 1 "Screen X Tiles:" || not_ok "the first prompt shows"
"$check" close "$wid"
app_status
if [ "$status" -eq 0 ]; then ok "closing the window during start-up ends the program"; else
    echo "status $status" >"$work/last.err"
    not_ok "closing the window during start-up ends the program"
fi

# A program that ends on a failure leaves its message on the screen until a key is pressed.
start_app
for answer in 20 10 "" 10 10 nothing; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
if eventually text_at 7 1 "Not a GIF87a file." && sleep 0.5 && app_running; then
    ok "a failure's message stays on the screen"
else
    not_ok "a failure's message stays on the screen"
fi
xdotool key space
app_status
if [ "$status" -eq 1 ]; then ok "a key then ends the program with status 1"; else
    echo "status $status" >"$work/last.err"
    not_ok "a key then ends the program with status 1"
fi

report
