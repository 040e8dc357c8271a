#!/bin/sh
# Runs one end-to-end script and compares what it left with what it should have.
#
#   run-script.sh HEADLESS DIR/NAME.script [memory|work-file]
#
# In a fresh temporary folder: copies the fixtures the script names on its "# uses:" lines
# from DIR/fixtures/ (or the fixtures/ folder beside this file), runs HEADLESS on the
# script there, then compares against DIR/NAME.expected/:
#   status   the exit status (required)
#   stderr   standard error exactly (when missing, standard error must be empty)
#   absent   names of files that must not exist, one a line
#   pixels   lines "FILE X Y R G B": pixel (X, Y) of the PPM screenshot FILE has that colour;
#            X and Y may be ranges A-B (every pixel of the rectangle); text after the six
#            fields says what the pixel shows
#   any other file: a file of that name must exist in the folder, byte for byte the same.
# No hidden file (a save's or a load's temporary file) may be left in the folder.
# Standard output must always be empty. On a failure the folder is kept and named.
#
# With a storage, the script runs with its map in memory (as written) or in the work file
# ("memory 0" before its first step, so start-up finds no memory for the map); the files in
# NAME.expected/ then are checked for both, those in NAME.expected/STORAGE/ for that one.
set -u
headless=$1
script=$2
storage=${3:-}
dir=$(cd "$(dirname "$script")" && pwd)
name=$(basename "$script" .script)
expected=$dir/$name.expected

[ -f "$expected/status" ] || { echo "missing $expected/status"; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/e2e-$name.XXXXXX")

# Fixtures come from the script's own fixtures/ folder, or else from the one beside this file.
root=$(cd "$(dirname "$0")" && pwd)
for fixture in $(sed -n 's/^# uses://p' "$dir/$name.script"); do
    if [ -f "$dir/fixtures/$fixture" ]; then
        cp "$dir/fixtures/$fixture" "$work/"
    else
        cp "$root/fixtures/$fixture" "$work/" || { echo "missing fixture $fixture"; exit 1; }
    fi
done

run=$dir/$name.script
case $storage in
'' | memory) ;;
work-file)
    run=$work/.script
    { echo "memory 0"; cat "$dir/$name.script"; } >"$run"
    ;;
*) echo "unknown storage $storage"; exit 1 ;;
esac
(cd "$work" && "$headless" "$run" >"$work/.stdout" 2>"$work/.stderr")
status=$?

failed=0
fail() { echo "$name: $*"; failed=1; }

want=$(cat "$expected/status")
[ "$status" = "$want" ] || fail "exit status $status, expected $want"
[ -s "$work/.stdout" ] && fail "printed on standard output: $(head -c 200 "$work/.stdout")"
if [ -f "$expected/stderr" ]; then
    cmp -s "$expected/stderr" "$work/.stderr" || fail "standard error differs:
$(diff "$expected/stderr" "$work/.stderr")"
elif [ -s "$work/.stderr" ]; then
    fail "printed on standard error: $(head -c 400 "$work/.stderr")"
fi
# A save's and a load's temporary files are hidden (.NAME.XXXXXX): none may be left behind.
for file in "$work"/.[!.]* "$work"/..?*; do
    [ -e "$file" ] || continue
    case ${file##*/} in .stdout | .stderr | .script) ;; *) fail "${file##*/} was left behind" ;; esac
done
if [ -f "$expected/absent" ]; then
    while read -r file; do
        [ -z "$file" ] || [ ! -e "$work/$file" ] || fail "$file exists but should not"
    done <"$expected/absent"
fi
# The colour of pixels (x1..x2, y) of a P6 screenshot with the runner's 15-byte header.
row_colours() {
    od -An -v -tu1 -j $((15 + 3 * (320 * $4 + $2))) -N $((3 * ($3 - $2 + 1))) "$1" | tr -s ' \n' '  '
}
if [ -f "$expected/pixels" ]; then
    while read -r file xs ys r g b what; do
        case $file in '' | '#'*) continue ;; esac
        x1=${xs%-*} x2=${xs#*-} y1=${ys%-*} y2=${ys#*-}
        want=" $(yes "$r $g $b" | head -n $((x2 - x1 + 1)) | tr '\n' ' ')"
        y=$y1
        while [ "$y" -le "$y2" ]; do
            got=" $(row_colours "$work/$file" "$x1" "$x2" "$y")"
            [ "$(echo $got)" = "$(echo $want)" ] || { fail "$file ($xs, $y) $what: got$got"; break; }
            y=$((y + 1))
        done
    done <"$expected/pixels"
fi
for file in "$expected"/* ${storage:+"$expected/$storage"/*}; do
    [ -f "$file" ] || continue
    base=$(basename "$file")
    case $file in "$expected"/status | "$expected"/stderr | "$expected"/absent | "$expected"/pixels) continue ;; esac
    if [ ! -f "$work/$base" ]; then
        fail "$base was not written"
    elif ! cmp -s "$file" "$work/$base"; then
        case $base in
        *.txt | *.c | *.h) fail "$base differs:
$(diff "$file" "$work/$base")" ;;
        *) fail "$base differs: $(cmp "$file" "$work/$base" 2>&1 | head -1)" ;;
        esac
    fi
done

if [ $failed = 0 ]; then
    rm -rf "$work"
else
    echo "$name: the run's folder is kept: $work"
fi
exit $failed
