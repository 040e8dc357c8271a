#!/bin/sh
# The Debian package on the real system: apt installs it, an ordinary user runs the demo
# script on a copy of the examples and reads the man pages, the desktop menu's first start
# makes ~/tilemap13/, and apt's removal leaves none of the package's files behind.
#
#   install_test.sh FOLDER VERSION      (FOLDER holds the one tilemap13_*.deb)
#
# It needs root to install; elsewhere, and where tilemap13 is installed already (the test
# would replace it), it is skipped with status 77. A lock keeps two runs on one machine,
# from any build folder, from installing at the same time.
set -u
deb=$(realpath "$1"/tilemap13_*.deb)
version=$2
skip() { echo "skipped: $*"; exit 77; }
[ "$(id -u)" = 0 ] || skip "installing a package needs root (run as root to test the package)"
command -v apt-get >/dev/null || skip "no apt-get on this system"
command -v runuser >/dev/null || skip "no runuser on this system"

exec 9>/var/lock/tilemap13-install-test.lock
flock -w 600 9 || { echo "another install test held the lock for 10 minutes"; exit 1; }
installed() { dpkg-query -W -f='${Status}' tilemap13 2>/dev/null | grep -q "ok installed"; }
installed && skip "tilemap13 is installed on this system already; the test would replace it"

user=nobody
work=$(mktemp -d "${TMPDIR:-/tmp}/install-test.XXXXXX")
chmod 755 "$work"
apt_quiet() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=300 -y -q "$@" >"$work/apt.log" 2>&1; }
cleanup() {
    installed && apt_quiet remove tilemap13
    rm -rf "$work"
}
trap cleanup EXIT

failed=0
check() {
    what=$1
    shift
    if "$@"; then echo "ok - $what"; else echo "FAIL - $what"; failed=1; fi
}
as_user() { runuser -u "$user" -- env -u DISPLAY -u WAYLAND_DISPLAY HOME="$home" "$@"; }

apt_quiet install --no-install-recommends "$deb" || { cat "$work/apt.log"; echo "FAIL - apt-get install"; exit 1; }
echo "ok - apt-get install ./$(basename "$deb")"
dpkg -L tilemap13 >"$work/files"

# The demo, run by an ordinary user in a fresh folder of their own with a copy of the
# examples.
home=$work/home
play=$home/play
mkdir -p "$play"
cp /usr/share/tilemap13/examples/* "$play/"
chown -R "$user" "$home"
demo() {
    (cd "$play" && as_user tilemap13-headless demo.script) &&
        grep -q "^const u16 map\[  48\* 30 \] = {" "$play/demo.c" && [ -s "$play/demo.png" ]
}
check "an ordinary user runs demo.script: it saves demo.c and demo.png" demo

# The desktop menu's start without a display: the folder is made with the examples before
# the window is asked for.
desktop() {
    as_user tilemap13 --desktop 2>"$work/desktop.err"
    [ $? = 1 ] && grep -q "no display" "$work/desktop.err" &&
        cmp -s "$home/tilemap13/tiles.gif" /usr/share/tilemap13/examples/tiles.gif &&
        as_user sh -c "echo changed >>'$home/tilemap13/tedata.dat'"
}
check "tilemap13 --desktop makes ~/tilemap13/ with examples the user can change" desktop

# Minimal system images can tell dpkg to leave out every man page (path-exclude in
# /etc/dpkg/dpkg.cfg.d/); there the page is read from the package itself.
if grep -qs '^path-exclude=/usr/share/man/' /etc/dpkg/dpkg.cfg.d/*; then
    echo "note: dpkg leaves out man pages on this system; they are read from the package"
    man_page() {
        dpkg-deb --fsys-tarfile "$deb" | tar -xOf - "./usr/share/man/man1/$1.1.gz" | gunzip |
            MANWIDTH=80 man -l - 2>&1 | grep -q "$1 - "
    }
else
    man_page() {
        MANWIDTH=80 as_user man "$1" 2>&1 | grep -q "$1 - "
    }
fi
# Every program of the package has its version and its man page.
for program in $(grep '^/usr/bin/' "$work/files"); do
    name=$(basename "$program")
    check "$name --version" [ "$(as_user "$name" --version)" = "$name $version" ]
    check "man $name" man_page "$name"
done
check "the desktop entry names the icon and starts --desktop" \
    grep -q "^Exec=tilemap13 --desktop" /usr/share/applications/tilemap13.desktop
check "the icon" [ -s /usr/share/icons/hicolor/64x64/apps/tilemap13.png ]

removed() {
    apt_quiet remove tilemap13 || { cat "$work/apt.log"; return 1; }
    # Without conffiles nothing stays for a purge: dpkg forgets the package.
    status=$(dpkg-query -W -f='${db:Status-Status}' tilemap13 2>/dev/null)
    [ -z "$status" ] || [ "$status" = not-installed ] || { echo "    dpkg says: $status"; return 1; }
    # Every file of the package is gone, and so are the folders that were its own.
    left=0
    while read -r path; do
        [ -d "$path" ] && continue
        [ -e "$path" ] && { echo "    left behind: $path"; left=1; }
    done <"$work/files"
    for folder in /usr/share/tilemap13 /usr/share/doc/tilemap13; do
        [ -e "$folder" ] && { echo "    left behind: $folder"; left=1; }
    done
    [ $left = 0 ]
}
check "apt-get remove leaves nothing behind" removed
exit $failed
