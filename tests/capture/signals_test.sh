#!/bin/bash
# tq3620-capture as a process: SIGTERM, SIGHUP and Ctrl-C end it with a whole output and its end
# line, and a closed output pipe ends it with a message and status 1, not killed by SIGPIPE.
# Usage: signals_test.sh PATH-TO-tq3620-capture
capture="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Waits (at most 20 s) until the file holds at least the settings, the column names and a frame.
wait_for_frames() {
    for _ in $(seq 200); do
        count=$(grep -c '^[0-9]' "$1" 2>/dev/null)
        [ "${count:-0}" -ge 3 ] && return 0
        sleep 0.1
    done
    return 1
}

# signal, extra arguments, expected status
run_case() {
    signal="$1"
    status="$2"
    shift 2
    out="$work/$signal-$status.csv"
    "$capture" --simulate --rate 5 -o "$out" "$@" 2>"$work/err" &
    pid=$!
    if ! wait_for_frames "$out"; then
        kill -KILL "$pid"
        fail "$signal: no frames came"
        return
    fi
    kill -s "$signal" "$pid"
    wait "$pid"
    got=$?
    [ "$got" -eq "$status" ] || fail "$signal $*: exit status $got, not $status: $(cat "$work/err")"
    last=$(tail -n 1 "$out")
    case "$last" in
        "# end: frames="*" ended=interrupted") ;;
        *) fail "$signal $*: the last line is not the end line: $last" ;;
    esac
    frames=$(grep -c '^[0-9]' "$out")
    case "$last" in
        *"frames=$frames "*) ;;
        *) fail "$signal $*: $frames frames, but the end line says $last" ;;
    esac
}

run_case TERM 143 --seconds 100
run_case HUP 129 --seconds 100
run_case INT 130 --frames 1000000
run_case TERM 0
run_case HUP 0

# A reader that goes away: the capture ends with a message and status 1.
"$capture" --simulate --rate 5 2>"$work/err" | head -n 3 >/dev/null
got=${PIPESTATUS[0]}
[ "$got" -eq 1 ] || fail "closed pipe: exit status $got, not 1: $(cat "$work/err")"
grep -q "cannot write standard output" "$work/err" || fail "closed pipe: no message: $(cat "$work/err")"

[ "$failures" -eq 0 ] && echo "all capture signal cases passed"
[ "$failures" -eq 0 ]
