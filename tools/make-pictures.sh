#!/bin/sh
# Makes the guide's pictures (docs/images/*.png) and the desktop icon
# (packaging/tilemap13.png) by running the editor through the headless runner on the
# examples, so that they show the editor as it is now.
#
#   tools/make-pictures.sh HEADLESS [OUT]
#
# Each tools/pictures/NAME.script runs in a fresh folder holding a copy of the examples and
# the .dat files of tools/pictures/; every PNG it writes goes to OUT/docs/images/, but for
# icon-screen.png, whose top-left map cells become the 64 x 64 icon. OUT defaults to the
# repository's top folder. The icon needs ImageMagick's convert. `make pictures` runs this
# with the build's runner.
set -eu
headless=$(realpath "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
out=${2:-$root}
pictures=$root/tools/pictures
work=$(mktemp -d "${TMPDIR:-/tmp}/pictures.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$out/docs/images" "$out/packaging"
for script in "$pictures"/*.script; do
    name=$(basename "$script" .script)
    mkdir "$work/$name"
    cp "$root/examples/tiles.gif" "$root/examples/tedata.dat" "$pictures"/*.dat "$work/$name/"
    if ! (cd "$work/$name" && "$headless" "$script"); then
        echo "make-pictures: $name.script failed" >&2
        exit 1
    fi
    for picture in "$work/$name"/*.png; do
        [ -e "$picture" ] || continue
        case $(basename "$picture") in
        icon-screen.png)
            # The smallest view starts at screen pixel (10, 20); the map is 4 x 4 cells of
            # 8 x 8. Each pixel becomes 2 x 2, and the PNG carries no time stamps.
            convert "$picture" -crop 32x32+10+20 +repage -filter point -resize 64x64 \
                -strip -define png:exclude-chunks=date,time "$out/packaging/tilemap13.png" ;;
        *) cp "$picture" "$out/docs/images/" ;;
        esac
    done
done
