#!/bin/sh
# Runs a program under a window manager (openbox) on the display in DISPLAY and ends with the
# program's status: for the tests of what must hold where a window manager places and frames
# the windows, as on a user's desktop.
set -u
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# The program runs once the window manager manages the screen; its end ends the window manager.
openbox --startup "sh -c '\"\$0\" \"\$@\"; echo \$? > $out/status; openbox --exit' $*"
exit "$(cat "$out/status" 2>/dev/null || echo 1)"
