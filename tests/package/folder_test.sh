#!/bin/sh
# FOLDER on the command line: the editor reads and writes its files there, the script is
# read from where the runner was started (as `make run` starts the window program in
# build/play/, leaving the repository clean); a folder that cannot be entered ends the
# program with one line and status 1 before anything is read or written.
#
#   folder_test.sh HEADLESS EXAMPLES
set -u
headless=$1
examples=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/folder-test.XXXXXX")
failed=0
fail() { echo "FAIL $*"; failed=1; }

mkdir "$work/play" "$work/scripts"
cp "$examples/tiles.gif" "$examples/tedata.dat" "$work/play/"
cp "$examples/demo.script" "$work/scripts/"
(cd "$work" && "$headless" scripts/demo.script play) >"$work/out" 2>&1 ||
    fail "demo.script in play/: $(cat "$work/out")"
[ -s "$work/play/demo.c" ] && [ -s "$work/play/demo.png" ] || fail "demo.c and demo.png are not in play/"
[ -e "$work/demo.c" ] || [ -e "$work/scripts/demo.c" ] && fail "demo.c was written outside play/"

(cd "$work" && "$headless" scripts/demo.script missing) >"$work/out" 2>"$work/err"
status=$?
[ $status = 1 ] && [ "$(wc -l <"$work/err")" = 1 ] && grep -q '"missing"' "$work/err" ||
    fail "a missing folder: status $status, $(cat "$work/err")"

[ $failed = 0 ] && rm -rf "$work"
exit $failed
