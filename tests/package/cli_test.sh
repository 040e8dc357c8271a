#!/bin/sh
# The command-line manners of every program given: --help and --version print on standard
# output and end with 0 without a display; an unknown option, or a word too many, is one
# line on standard error and status 2.
#
#   cli_test.sh VERSION PROGRAM...
set -u
version=$1
shift
failed=0
fail() { echo "FAIL $*"; failed=1; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

# Runs the program with no display, its output in $out and $err, its status in $status.
run() {
    env -u DISPLAY -u WAYLAND_DISPLAY "$@" >"$out" 2>"$err"
    status=$?
}
for program in "$@"; do
    name=$(basename "$program")
    run "$program" --help
    [ $status = 0 ] && [ ! -s "$err" ] && grep -q "^Usage: $name " "$out" ||
        fail "$name --help: status $status, output $(head -c 200 "$out") $(cat "$err")"
    run "$program" --version
    [ $status = 0 ] && [ "$(cat "$out")" = "$name $version" ] && [ ! -s "$err" ] ||
        fail "$name --version: status $status, output $(cat "$out" "$err")"
    for wrong in --no-such-option "a b c d e"; do
        # shellcheck disable=SC2086 # the second case is several words on purpose
        run "$program" $wrong
        [ $status = 2 ] && [ ! -s "$out" ] && [ "$(wc -l <"$err")" = 1 ] && grep -q -- "--help" "$err" ||
            fail "$name $wrong: status $status, standard error: $(cat "$err")"
    done
done
exit $failed
