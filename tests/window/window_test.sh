#!/bin/bash
# The window program for real: tilemap13 under a virtual X server (Xvfb), typed at and moved
# with xdotool, its window captured with ImageMagick's import and checked by shot_check.
#
#   window_test.sh TILEMAP13 SHOT_CHECK TILEMAP13_HEADLESS EXAMPLES_FOLDER
#
# The map is the example tedata.dat (48 x 30 cells) with the example tileset, shown in a view
# of 38 x 18 tiles: the view covers screen pixels x 10..313, y 20..163, the strip of 38 tiles
# lies at y 168..175. The window opens at 1280 x 1000: the picture at 1280 x 960, 4 x 4.8
# window pixels per screen pixel, over a status bar 40 pixels high. Captured, a motion of 2
# window pixels across is one driver unit (half a screen pixel) and a motion of 4.8 window
# pixels down is one screen pixel.
set -u
app=$(realpath "$1")
check=$(realpath "$2")
headless=$(realpath "$3")
examples=$(realpath "$4")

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
# Keeps the last screenshot's grid as $work/NAME.grid.ppm.
keep() { cp "$grid" "$work/$1.grid.ppm"; }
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
# The horizontal scroll of the view since the grid kept as NAME, in whole cells.
scrolled_by() {
    local shifts
    shifts=$("$check" scroll "$work/$1.grid.ppm" "$grid" "$gif" 38 18 2>"$work/last.err")
    [ "$shifts" = "$2" ] || {
        echo "the view moved by \"$shifts\" cells, not $2" >"$work/last.err"
        return 1
    }
}
# A tap: the key goes down and up at once, as xdotool key sends it. Taps 150 ms apart.
tap() { xdotool key --delay 150 "$@"; }
# The mouse buttons are sampled once a frame: a button must stay down for a while to be seen
# (a quarter of a second leaves room for a busy machine).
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
# Puts the system pointer over screen pixel (X, Y) of the picture.
point_at() {
    local size
    size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p' | tr x ' ')
    # shellcheck disable=SC2086
    xdotool mousemove --window "$wid" $("$check" point $size "$1" "$2")
}
# The CPU time of the program, in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$app_pid/stat"; }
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

# Starts the program in the map folder with the options given and waits for its window.
start_app() {
    "$app" "$@" >app.out 2>app.err &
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

# The pointer waits over screen pixel (170, 120), where the view's pixel (160, 100) is.
point_at 170 120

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

# F12 writes the screen as an indexed PNG, the same as a headless screenshot of the same
# screen (the frame-rate report's rows left out), and names it in the status bar for 5 s.
shot && "$check" bar "$work/now.ppm" "$work/bar-before.ppm"
xdotool key F12
for i in $(seq 50); do
    png=$(ls tilemap13-[0-9]*-[0-9]*.png 2>/dev/null | head -n 1)
    [ -n "$png" ] && break
    sleep 0.1
done
printf 'line 38\nline 18\nline 1\nframes 3\nscreenshot headless.png\n' >"$work/same-screen.script"
"$headless" "$work/same-screen.script" >/dev/null 2>"$work/last.err"
if [ -n "$png" ] && [ "$(od -An -tu1 -j25 -N1 "$png" | tr -d ' ')" = 3 ] &&
    convert "$png" -crop 320x184+0+0 +repage rgb:"$work/window.rgb" 2>"$work/last.err" &&
    convert headless.png -crop 320x184+0+0 +repage rgb:"$work/headless.rgb" 2>"$work/last.err" &&
    cmp -s "$work/window.rgb" "$work/headless.rgb"; then
    ok "F12 writes an indexed PNG of the screen that matches a headless screenshot"
else
    not_ok "F12 writes an indexed PNG of the screen that matches a headless screenshot"
fi
bar_changed() { "$check" bar "$work/now.ppm" "$work/bar-after.ppm" && "$check" bar-differs "$work/bar-before.ppm" "$work/bar-after.ppm"; }
if eventually bar_changed; then ok "the status bar changes to name the screenshot"; else not_ok "the status bar changes to name the screenshot"; fi

# An idle editor sleeps between frames: over 3 seconds it takes far less than a busy loop's
# whole core (the bound is loose, so that a busy machine cannot fail it).
sleep 1
ticks_per_second=$(getconf CLK_TCK)
before=$(cpu_ticks)
sleep 3
after=$(cpu_ticks)
percent=$(((after - before) * 100 / (3 * ticks_per_second)))
if [ "$percent" -lt 25 ]; then ok "an idle editor sleeps: $percent % of a core"; else
    echo "$percent % of a core over 3 s" >"$work/last.err"
    not_ok "an idle editor sleeps: $percent % of a core"
fi

# The frame-rate report shows the pace, 70 frames a second.
fps_near_pace() {
    local report
    report=$("$check" read "$grid" "$gif" 25 1 10)
    [[ $report =~ ^FPS:\ ([0-9]+)\  ]] && [ "${BASH_REMATCH[1]}" -ge 40 ] && [ "${BASH_REMATCH[1]}" -le 90 ] || {
        echo "row 25: $report" >"$work/last.err"
        return 1
    }
}
if eventually fps_near_pace; then ok "the frame-rate report is near the pace of 70"; else not_ok "the frame-rate report is near the pace of 70"; fi

# The mouse: the editor's cursor is drawn where the system pointer is, within the view.
if eventually cursor_at 170 120; then ok "the cursor is drawn where the pointer waits"; else not_ok "the cursor is drawn where the pointer waits"; fi
point_at 190 140
if eventually cursor_at 190 140; then ok "the cursor follows the pointer"; else not_ok "the cursor follows the pointer"; fi
xdotool mousemove --window "$wid" 0 0
if eventually cursor_at 10 20; then ok "the cursor stops at the view's edges"; else not_ok "the cursor stops at the view's edges"; fi

# Tab: the cursor goes to the strip; a click there picks strip slot 10 into the left brush.
tap Tab
if eventually cursor_at 10 168; then ok "Tab switches to the strip"; else not_ok "Tab switches to the strip"; fi
point_at 92 170
if eventually cursor_at 92 170; then ok "the cursor moves along the strip"; else not_ok "the cursor moves along the strip"; fi
click
# Back in map mode the pointer over the view draws the cursor there, not on the strip's row.
tap Tab
point_at 92 100
if eventually cursor_at 92 100; then ok "Tab switches back to the map"; else not_ok "Tab switches back to the map"; fi
if eventually blocks_equal 2 2 90 168; then ok "a click in the strip picks its tile for the left brush"; else not_ok "a click in the strip picks its tile for the left brush"; fi

# Painting: cell (10, 0) shows another tile; a click there paints the strip's tile 10.
point_at 92 28
eventually cursor_at 92 28 || not_ok "the cursor moves one cell down"
if blocks_differ 90 20 90 168; then ok "cell (10, 0) shows another tile before painting"; else not_ok "cell (10, 0) shows another tile before painting"; fi
point_at 92 20
eventually cursor_at 92 20 || not_ok "the cursor moves back up"
click
point_at 92 36
if eventually blocks_equal 90 20 90 168; then ok "painting with a click"; else not_ok "painting with a click"; fi

# Undo and redo, one step a press. A chord sent without delay reaches the window between two
# frames, Ctrl's release included: the frame must still see Z or Y with Ctrl held.
chord() {
    xdotool key --delay 0 "$1"
    sleep 0.15
}
chord ctrl+z
if eventually blocks_differ 90 20 90 168; then ok "Ctrl+Z undoes the click"; else not_ok "Ctrl+Z undoes the click"; fi
chord ctrl+y
if eventually blocks_equal 90 20 90 168; then ok "Ctrl+Y redoes it"; else not_ok "Ctrl+Y redoes it"; fi
chord ctrl+z
chord ctrl+z
chord ctrl+shift+z
if eventually blocks_equal 90 20 90 168; then ok "Ctrl+Shift+Z redoes after two Ctrl+Z of one action"; else not_ok "Ctrl+Shift+Z redoes after two Ctrl+Z of one action"; fi
# On a German keyboard Z and Y swap places: Ctrl+Z is the key labelled Z, where US has Y.
if setxkbmap de 2>"$work/last.err"; then
    sleep 0.3
    chord ctrl+z
    if eventually blocks_differ 90 20 90 168; then ok "with a German layout Ctrl+Z goes by the key's label"; else not_ok "with a German layout Ctrl+Z goes by the key's label"; fi
    chord ctrl+y
    if eventually blocks_equal 90 20 90 168; then ok "with a German layout Ctrl+Y goes by the key's label"; else not_ok "with a German layout Ctrl+Y goes by the key's label"; fi
    setxkbmap us
    sleep 0.3
else
    not_ok "setxkbmap de"
fi

# One action per key press: one tap of Right scrolls one cell, three taps three.
eventually cursor_at 92 36 && keep start
tap Right
if eventually scrolled_by start 1; then ok "one tap of Right scrolls one cell"; else not_ok "one tap of Right scrolls one cell"; fi
tap Right Right Right
if eventually scrolled_by start 4; then ok "three taps of Right scroll three cells"; else not_ok "three taps of Right scroll three cells"; fi
tap Left Left Left Left
if eventually scrolled_by start 0; then ok "four taps of Left scroll back"; else not_ok "four taps of Left scroll back"; fi
# Held, a key acts once when it goes down and once per repeat of the desktop (after 660 ms,
# 25 a second under Xvfb): 0.8 s give about five cells, where one a frame would give all 10.
hold Right 0.8
sleep 0.3
shot
held=$("$check" scroll "$work/start.grid.ppm" "$grid" "$gif" 38 18)
if [[ $held =~ ^[0-9]+$ ]] && [ "$held" -ge 2 ] && [ "$held" -le 9 ]; then ok "Right held for 0.8 s scrolls by its repeats: $held cells"; else
    echo "scrolled by \"$held\"" >"$work/last.err"
    not_ok "Right held for 0.8 s scrolls by its repeats"
fi
tap $(for i in $(seq "${held:-0}"); do echo Left; done)
eventually scrolled_by start 0 || not_ok "the view scrolls back"

# Home flips the left brush once a tap: five taps leave its preview mirrored, six do not.
keep unflipped
if ! "$check" block "$work/unflipped.grid.ppm" 2 2 "$work/unflipped.grid.ppm" 2 2 mirrored 2>/dev/null; then
    tap Home Home Home Home Home
    preview_is() { "$check" block "$work/unflipped.grid.ppm" 2 2 "$grid" 2 2 "$1"; }
    if eventually preview_is mirrored; then ok "five taps of Home leave the left brush flipped"; else not_ok "five taps of Home leave the left brush flipped"; fi
    tap Home
    if eventually preview_is equal; then ok "six taps of Home leave it as it was"; else not_ok "six taps of Home leave it as it was"; fi
else
    not_ok "the left brush's tile is not its own mirror"
fi

# F1 lays the help card over the picture; a key closes it and does not reach the editor.
xdotool key F1
if eventually "$check" card "$work/now.ppm"; then ok "F1 shows the help card"; else not_ok "F1 shows the help card"; fi
tap Right
sleep 0.5
if eventually "$check" same "$work/start.grid.ppm" "$grid" 184 && ! "$check" card "$work/now.ppm" 2>/dev/null; then
    ok "a key closes the help card and does nothing else"
else
    not_ok "a key closes the help card and does nothing else"
fi

# The status bar names the cell under the pointer: a move inside a cell leaves the bar's
# beginning ("cell X, Y: ...") as it was, a move to another cell changes it.
bar_now() { shot && "$check" bar "$work/now.ppm" "$work/$1.bar.ppm"; }
point_at 100 100
sleep 0.5
bar_now cell-a
point_at 103 101
sleep 0.5
bar_now same-cell
if "$check" bar-same "$work/cell-a.bar.ppm" "$work/same-cell.bar.ppm" 160 2>"$work/last.err"; then
    ok "a move inside a cell leaves the status bar's cell as it was"
else
    not_ok "a move inside a cell leaves the status bar's cell as it was"
fi
point_at 140 100
other_cell() { bar_now other-cell && "$check" bar-differs "$work/cell-a.bar.ppm" "$work/other-cell.bar.ppm" 160; }
if eventually other_cell; then ok "the status bar names the cell after the pointer moves"; else not_ok "the status bar names the cell after the pointer moves"; fi
point_at 92 36

# The same picture at another window size, letterboxed (the rows of the frame-rate report
# change every second and are left out).
eventually cursor_at 92 36 && keep large && cp "$work/now.ppm" "$work/large.ppm"
xdotool windowsize "$wid" 1000 600
sleep 0.3
point_at 92 36
if eventually "$check" same "$work/large.grid.ppm" "$grid" 184 && [ "$(identify -format %wx%h "$work/now.ppm")" = 1000x600 ]; then
    ok "a painted map at 1280 x 1000 and at 1000 x 600 shows the same picture scaled"
else
    not_ok "a painted map at 1280 x 1000 and at 1000 x 600 shows the same picture scaled"
fi
point_at 124 36
if eventually cursor_at 124 36; then ok "the cursor follows the pointer at the new size"; else not_ok "the cursor follows the pointer at the new size"; fi
# A tall narrow window has no room for the line across: it is broken in two, not cut at its end.
xdotool windowsize "$wid" 700 1000
bar_in_two_rows() {
    bar_now narrow && rows=$("$check" bar-rows "$work/narrow.bar.ppm") && [ "$rows" = 2 ] || {
        echo "the bar holds ${rows:-no} rows of text" >"$work/last.err"
        return 1
    }
}
if eventually bar_in_two_rows; then ok "in a narrow window the status bar's line takes two rows"; else not_ok "in a narrow window the status bar's line takes two rows"; fi

# Closing the window asks the editor's own question, over the help card too: the card goes,
# so that the first key typed is an answer; n goes on editing.
xdotool key F1
eventually "$check" card "$work/now.ppm" || not_ok "F1 shows the help card again"
"$check" close "$wid"
if eventually text_at 25 1 "Quit? Y/N:" && ! "$check" card "$work/now.ppm" 2>/dev/null; then
    ok "closing the window asks Quit? Y/N: and takes the help card away"
else
    not_ok "closing the window asks Quit? Y/N: and takes the help card away"
fi
xdotool type --delay 50 "n"
xdotool key Return
if eventually "$check" frames "$grid" "$gif" 38 18 38 && ! text_at 25 1 "Quit? Y/N:" 2>/dev/null && app_running; then
    ok "answering n goes on editing"
else
    not_ok "answering n goes on editing"
fi

# Q asks too; y ends the program with status 0.
tap q
if eventually text_at 25 1 "Quit? Y/N:"; then ok "Q asks Quit? Y/N:"; else not_ok "Q asks Quit? Y/N:"; fi
xdotool type --delay 50 "y"
xdotool key Return
app_status
if [ "$status" -eq 0 ]; then ok "y ends the program with status 0"; else
    echo "status $status" >"$work/last.err"
    not_ok "y ends the program with status 0"
fi

# --mouse capture: the editor takes the mouse and follows its motion; Ctrl+F10 frees it, and
# a click into the window takes it back and paints nothing.
start_app --mouse capture
for answer in 38 18 1; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
eventually "$check" frames "$grid" "$gif" 38 18 38 || not_ok "the frames show (captured mouse)"
if eventually cursor_at 170 120; then ok "captured: the cursor starts at the driver's centre"; else not_ok "captured: the cursor starts at the driver's centre"; fi
move 80 96
if eventually cursor_at 190 140; then ok "captured: the cursor follows the mouse's motion"; else not_ok "captured: the cursor follows the mouse's motion"; fi
xdotool key ctrl+F10
sleep 0.3
move 80 0
sleep 0.5
if shot && cursor_at 190 140; then ok "Ctrl+F10 frees the mouse"; else not_ok "Ctrl+F10 frees the mouse"; fi
xdotool mousemove --window "$wid" 640 480
click
sleep 0.3
move 0 40
if eventually cursor_at 190 148; then ok "a click into the window takes the mouse back"; else not_ok "a click into the window takes the mouse back"; fi
# The cell under the click, (22, 15), holds another tile than the left brush's tile 0.
if blocks_differ 186 140 2 2; then
    ok "that click paints nothing"
else
    not_ok "that click paints nothing"
fi
tap q
xdotool type --delay 50 "y"
xdotool key Return
app_status
[ "$status" -eq 0 ] || not_ok "the captured run ends with status 0"

# A 10 x 5 map in the 38 x 18 view: the cursor moved over the black area right of and below
# the map leaves nothing behind there.
start_app
for answer in 38 18 "" 10 5 tiles; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
eventually "$check" frames "$grid" "$gif" 38 18 38 || not_ok "the frames show (10 x 5 map)"
for place in "150 30" "150 80" "60 120" "200 150" "30 30"; do
    # shellcheck disable=SC2086
    point_at $place
    sleep 0.15
done
if eventually cursor_at 30 30; then ok "a 10 x 5 map leaves no cursor trail"; else not_ok "a 10 x 5 map leaves no cursor trail"; fi
tap q
xdotool type --delay 50 "y"
xdotool key Return
app_status
[ "$status" -eq 0 ] || not_ok "the 10 x 5 run ends with status 0"

# Before the first frame there is no map to lose: a close ends the program at once.
start_app
eventually text_at 1 1 "Screen X Tiles:" || not_ok "the first prompt shows"
"$check" close "$wid"
app_status
if [ "$status" -eq 0 ]; then ok "closing the window during start-up ends the program"; else
    echo "status $status" >"$work/last.err"
    not_ok "closing the window during start-up ends the program"
fi

# A start-up that fails keeps its message; a key starts the dialogue again with the answers
# before the failed one typed, so that only the mistyped name is typed anew.
start_app
for answer in 38 18 nosuch; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
if eventually text_at 4 1 "File not found" && sleep 0.5 && app_running; then
    ok "a start-up failure's message stays on the screen"
else
    not_ok "a start-up failure's message stays on the screen"
fi
xdotool key space
if eventually text_at 1 1 "Screen X Tiles:38" && text_at 2 1 "Screen Y Tiles:18" && text_at 3 1 "FILE:      "; then
    ok "a key starts again with the answers before the failed one typed"
else
    not_ok "a key starts again with the answers before the failed one typed"
fi
xdotool type --delay 50 "1"
xdotool key Return
if eventually "$check" frames "$grid" "$gif" 38 18 38; then ok "the fresh start opens the map"; else not_ok "the fresh start opens the map"; fi
tap q
xdotool type --delay 50 "y"
xdotool key Return
app_status
[ "$status" -eq 0 ] || not_ok "the fresh start ends with status 0"

# A negative size of a new map is refused after the TILESET: answer: the fresh start asks
# from that size on, or the same refusal would come back at every start.
start_app
for answer in 38 18 "" -5 10 tiles.gif; do
    xdotool type --delay 50 -- "$answer"
    xdotool key Return
done
eventually text_at 1 1 "Subscript out of range" || not_ok "a negative map size is refused"
xdotool key space
if eventually text_at 3 1 "FILE:      " && text_at 4 1 "Map X Size:      "; then
    ok "after a negative map size the fresh start asks for the size again"
else
    not_ok "after a negative map size the fresh start asks for the size again"
fi
for answer in 10 5 tiles.gif; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
if eventually "$check" frames "$grid" "$gif" 38 18 38; then ok "the size typed anew opens the map"; else not_ok "the size typed anew opens the map"; fi
tap q
xdotool type --delay 50 "y"
xdotool key Return
app_status
[ "$status" -eq 0 ] || not_ok "the run after a negative size ends with status 0"

# Esc after a start-up failure ends the program with status 1.
start_app
for answer in 20 10 "" 10 10 nothing; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
eventually text_at 7 1 "Not a GIF87a file." || not_ok "the tileset is refused"
xdotool key Escape
app_status
if [ "$status" -eq 1 ]; then ok "Esc then ends the program with status 1"; else
    echo "status $status" >"$work/last.err"
    not_ok "Esc then ends the program with status 1"
fi

report
