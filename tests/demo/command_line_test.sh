#!/bin/sh
# The demo's command line: help and wrong usage are answered before any window opens, so these
# need no display. Usage: command_line_test.sh PATH-TO-tq3620-eval-demo
demo="$1"
failures=0

# expect STATUS TEXT ARGUMENTS...: the exit status and a text the output (both streams) holds.
expect() {
    status="$1"
    text="$2"
    shift 2
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY "$demo" "$@" 2>&1)
    got=$?
    if [ "$got" -ne "$status" ]; then
        echo "FAIL: $* exited with $got, not $status: $output"
        failures=$((failures + 1))
    fi
    case "$output" in
        *"$text"*) ;;
        *) echo "FAIL: $* printed no '$text': $output"; failures=$((failures + 1)) ;;
    esac
}

expect 0 "Usage: tq3620-eval-demo [--replay FILE]" --help
expect 0 "--replay FILE" -h
expect 2 "--replay needs a capture file" --replay
expect 2 "--replay needs a capture file, not an empty name" --replay ""
expect 2 "--replay needs a capture file, not an empty name" --replay=
expect 2 "--replay is given more than once" --replay a.csv --replay b.csv
expect 2 "--replay is given more than once" --replay=a.csv --replay b.csv

[ "$failures" -eq 0 ] && echo "all demo command-line cases passed"
[ "$failures" -eq 0 ]
