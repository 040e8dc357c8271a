#!/bin/sh
# Writes the GIF87a files that the decoder comparison reads, made by two other encoders:
# ImageMagick (convert, GIF87: output) and giflib's tools (gif2rgb, giftool). The files are
# committed; run this again only to remake them. Needs imagemagick and giflib-tools.
set -eu
CONVERT=${CONVERT:-convert}
out=$(dirname "$0")/fixtures
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

im() {  # im NAME convert-arguments...
    name=$1; shift
    "$CONVERT" "$@" "GIF87:$out/$name"
}

# 2, 16 and 256 colours; interlaced and not; sizes that are and are not multiples of 8.
im im-2c-64x40.gif -seed 1 -size 64x40 plasma:fractal -colors 2
im im-16c-37x21-interlaced.gif -seed 2 -size 37x21 plasma:fractal -colors 16 -interlace GIF
# Noise keeps the table filling: clear codes in the middle of the stream, 12-bit codes.
im im-256c-noise-100x60.gif -seed 3 -size 100x60 xc: +noise Random -colors 256
im im-256c-noise-160x100-interlaced.gif -seed 6 -size 160x100 xc: +noise Random -colors 256 -interlace GIF
# An image at (16, 8) on a larger logical screen.
im im-256c-40x30-at-16-8-interlaced.gif -seed 4 -size 40x30 plasma:fractal -colors 256 -interlace GIF \
    -page 100x60+16+8
# The whole screen: 40 x 25 tiles.
im im-16c-320x200.gif -seed 10 -size 320x200 plasma:fractal -colors 16
# Wider and taller than the screen; taller and interlaced, so the rows of the screen come
# from every pass.
im im-4c-400x230.gif -seed 5 -size 400x230 plasma:fractal -colors 4
im im-16c-96x260-interlaced.gif -seed 11 -size 96x260 plasma:fractal -colors 16 -interlace GIF
# Small enough that its stream, without the leading clear code, shows every table entry.
im im-4c-16x8.gif -seed 12 -size 16x8 plasma:fractal -colors 4

# giflib: gif2rgb quantises raw RGB to 2^c colours; giftool interlaces and places the image.
rgb() {  # rgb FILE WIDTH HEIGHT convert-source-arguments...
    file=$1; w=$2; h=$3; shift 3
    "$CONVERT" -size "${w}x$h" "$@" -depth 8 "rgb:$file"
}
rgb "$work/plasma.rgb" 53 29 -seed 7 plasma:fractal
rgb "$work/plasma90.rgb" 90 70 -seed 8 plasma:fractal
rgb "$work/noise.rgb" 120 90 -seed 9 xc: +noise Random
gif2rgb -c 8 -s 53 29 <"$work/plasma.rgb" >"$out/gl-256c-53x29.gif"
gif2rgb -c 4 -s 53 29 <"$work/plasma.rgb" | giftool -i 1 -s 120,64 -p 8,4 -b 3 \
    >"$out/gl-16c-53x29-at-8-4-interlaced.gif"
gif2rgb -c 1 -s 90 70 <"$work/plasma90.rgb" >"$out/gl-2c-90x70.gif"
gif2rgb -c 8 -s 120 90 <"$work/noise.rgb" >"$out/gl-256c-noise-120x90.gif"

# Extension blocks before the image: two blocks with labels that no GIF version defines,
# one of them with a full 255-byte sub-block, put between the colour table and the image
# descriptor of an ImageMagick file.
src=$out/im-16c-37x21-interlaced.gif
flags=$(od -An -tu1 -j10 -N1 "$src" | tr -d ' ')
offset=$((13 + 3 * (1 << ((flags & 7) + 1))))
{
    head -c "$offset" "$src"
    printf '\041\231\003abc\000'
    printf '\041\102\377'
    head -c 255 /dev/zero | tr '\000' 'x'
    printf '\002yz\000'
    tail -c +"$((offset + 1))" "$src"
} >"$out/ext-16c-37x21-interlaced.gif"

for f in "$out"/*.gif; do
    [ "$(head -c 6 "$f")" = GIF87a ] || { echo "$f is not GIF87a" >&2; exit 1; }
done
