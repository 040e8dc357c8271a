#!/bin/sh
# Makes the guide's picture of the window program, docs/images/window.png: tilemap13 on the
# example map under a virtual X server (Xvfb), answered and pointed at with xdotool, its
# window (800 x 625: the 4:3 picture over a status bar of 25 pixels) captured with
# ImageMagick's import.
#
#   tools/make-window-picture.sh TILEMAP13 [OUT]
#   tools/make-window-picture.sh --mask IN.png OUT.png
#
# OUT (default: the repository's top folder) receives docs/images/window.png. The frame-rate
# figures (row 25 of the screen, the end of the status bar) change from run to run: --mask
# paints them over, so that two pictures can be compared without them.
set -eu

# Row 25 of the screen (screen rows 192..199, 3 window pixels each) and the status bar's
# "NN fps" at its end.
mask() {
    convert "$1" -fill black -draw "rectangle 0,576 799,599" -draw "rectangle 660,600 799,624" "$2"
}
if [ "$1" = --mask ]; then
    mask "$2" "$3"
    exit
fi
app=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root}
work=$(mktemp -d "${TMPDIR:-/tmp}/window-picture.XXXXXX")
app_pid=
xvfb_pid=
finish() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for i in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "make-window-picture: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY

mkdir "$work/map"
cp "$root/examples/tiles.gif" "$root/examples/tedata.dat" "$work/map/"
"$app" "$work/map" >"$work/app.log" 2>&1 &
app_pid=$!
wid=$(timeout 20 xdotool search --sync --name '^tilemap13' | head -n 1)
[ -n "$wid" ] || { echo "make-window-picture: no window" >&2; cat "$work/app.log" >&2; exit 1; }
xdotool windowsize --sync "$wid" 800 625
xdotool windowfocus --sync "$wid"
for answer in 38 18 1; do
    xdotool type --delay 50 "$answer"
    xdotool key Return
done
# The pointer on the grass beside the house: screen pixel (190, 115), at 2.5 x 3 window
# pixels each.
sleep 1
xdotool mousemove --window "$wid" 475 345
sleep 1
# The picture is taken once it holds still: two captures half a second apart that differ
# only in the frame-rate figures, at most 20 seconds.
shot() { import -window "$wid" -depth 8 "png:$work/$1.png" && mask "$work/$1.png" "$work/$1.masked.png"; }
shot before
for i in $(seq 40); do
    sleep 0.5
    shot now
    [ "$(compare -metric AE "$work/before.masked.png" "$work/now.masked.png" null: 2>&1)" = 0 ] && break
    mv "$work/now.png" "$work/before.png"
    mv "$work/now.masked.png" "$work/before.masked.png"
done
mkdir -p "$out/docs/images"
convert "$work/now.png" -strip -define png:exclude-chunks=date,time "$out/docs/images/window.png"
