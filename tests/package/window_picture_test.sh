#!/bin/sh
# The guide's picture of the window, docs/images/window.png, is what
# tools/make-window-picture.sh makes now, pixel for pixel but for the frame-rate figures.
#
#   window_picture_test.sh TILEMAP13 REPOSITORY
set -u
app=$1
root=$2
tool=$root/tools/make-window-picture.sh
out=$(mktemp -d "${TMPDIR:-/tmp}/window-picture-test.XXXXXX")
"$tool" "$app" "$out" || { echo "make-window-picture.sh failed"; exit 1; }
"$tool" --mask "$root/docs/images/window.png" "$out/committed.png"
"$tool" --mask "$out/docs/images/window.png" "$out/made.png"
differ=$(compare -metric AE "$out/committed.png" "$out/made.png" null: 2>&1)
if [ "$differ" = 0 ]; then
    rm -rf "$out"
    exit 0
fi
echo "docs/images/window.png: $differ pixels differ from what make-window-picture.sh makes now"
echo "run tools/make-window-picture.sh (make pictures) and commit the picture; it is kept in $out"
exit 1
