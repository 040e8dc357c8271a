#!/bin/sh
# The committed pictures of the guide (but the window's) and the icon are what
# tools/make-pictures.sh makes now: the same files, pixel for pixel.
#
#   pictures_test.sh HEADLESS REPOSITORY
set -u
headless=$1
root=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/pictures-test.XXXXXX")
"$root/tools/make-pictures.sh" "$headless" "$out" || { echo "make-pictures.sh failed"; exit 1; }

failed=0
# ImageMagick's compare prints the number of pixels that differ; it refuses pictures of
# different sizes.
same_pixels() {
    differ=$(compare -metric AE "$1" "$2" null: 2>&1)
    [ "$differ" = 0 ] || { echo "$3: $differ pixels differ from what make-pictures.sh makes now"; failed=1; }
}
for made in "$out"/docs/images/*.png; do
    name=docs/images/$(basename "$made")
    if [ -f "$root/$name" ]; then
        same_pixels "$root/$name" "$made" "$name"
    else
        echo "$name is made but not committed"
        failed=1
    fi
done
for committed in "$root"/docs/images/*.png; do
    # The window's picture comes from make-window-picture.sh, with a test of its own.
    [ "$(basename "$committed")" = window.png ] && continue
    [ -f "$out/docs/images/$(basename "$committed")" ] ||
        { echo "docs/images/$(basename "$committed") is committed but no script makes it"; failed=1; }
done
same_pixels "$root/packaging/tilemap13.png" "$out/packaging/tilemap13.png" packaging/tilemap13.png

if [ $failed = 0 ]; then
    rm -rf "$out"
else
    echo "run tools/make-pictures.sh (make pictures) and commit the pictures; these are kept in $out"
fi
exit $failed
