#!/bin/bash
# A short session of the program under valgrind (memcheck, --track-origins=yes)
# in each mode, the console emulation and the built-in interpreter, on the
# shipped configuration in a private Xvfb without MIT-SHM, so that every push
# of the screen travels the X connection, where valgrind checks its bytes:
# start-up, a command typed and run, SIGTERM. Fails on any error valgrind
# reports, uninitialised bytes passed to SDL or the X server included.
#   tests/valgrind/run.sh PROGRAM
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
for tool in valgrind Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "valgrind session: $tool is missing" >&2; exit 1; }
done

work="$(mktemp -d)"
xvfb_pid=""
program_pid=""
window_missing=0
cleanup() {
    if [ -n "$program_pid" ]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# waits up to SECONDS for COMMAND to succeed; fails naming WHAT.
wait_for() {
    local seconds="$1" what="$2" tenths=0
    shift 2
    until "$@" >/dev/null 2>&1; do
        if [ $tenths -ge $((seconds * 10)) ]; then
            echo "valgrind session: $what did not come within $seconds s" >&2
            return 1
        fi
        sleep 0.1
        tenths=$((tenths + 1))
    done
}

# A server of its own for a session, in DISPLAY; three tries.
start_xvfb() {
    local dir="$1" number
    for _ in 1 2 3; do
        : >"$dir/display"
        Xvfb -displayfd 3 -screen 0 640x480x24 -nolisten tcp -extension MIT-SHM \
            3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
        xvfb_pid=$!
        wait_for 30 "the Xvfb display number" test -s "$dir/display"
        number="$(head -n 1 "$dir/display")"
        # A server that lost its number to another one starting at the same
        # time ends: it is looked at again after a moment.
        sleep 1
        if kill -0 "$xvfb_pid" 2>/dev/null; then
            export DISPLAY=":$number"
            return 0
        fi
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    done
    echo "valgrind session: no X server of its own after three tries" >&2
    tail -n 5 "$dir/xvfb.log" >&2
    return 1
}

session() {
    local mode="$1" dir="$work/$1"
    mkdir -p "$dir"
    # Called in a condition, where set -e does not hold: each step says it failed.
    start_xvfb "$dir" || return 1
    cp "$root/data/background.png" "$dir/" || return 1
    if [ "$mode" = console ]; then
        cp "$root/data/dravilune.ini" "$dir/" || return 1
    else
        grep -vi '^emulation=' "$root/data/dravilune.ini" >"$dir/dravilune.ini" || return 1
    fi
    echo "== valgrind: the $mode mode"
    (cd "$dir" && exec env -u SDL_VIDEODRIVER valgrind --track-origins=yes --error-exitcode=99 \
        --log-file="$dir/valgrind.log" "$program" dravilune.ini >"$dir/stdout.txt" 2>&1) &
    program_pid=$!
    if ! wait_for 120 "the window of the $mode mode" xdotool search --onlyvisible --class dravilune; then
        # What there is to see of it: its output, valgrind's, the server's windows.
        local running=no
        if kill -0 "$program_pid" 2>/dev/null; then running=yes; fi
        echo "the program still running: $running; display $DISPLAY" >&2
        cat "$dir/stdout.txt" >&2 || true
        grep -v '^==[0-9]*==    \(at\|by\) \|invalid file descriptor' "$dir/valgrind.log" |
            head -n 60 >&2 || true
        xdotool search --class dravilune >&2 || true
        window_missing=1
        return 1
    fi
    local window
    window="$(xdotool search --onlyvisible --class dravilune | head -n 1)"
    xdotool windowfocus "$window" || true
    sleep 2
    xdotool type --delay 60 "ls -l /; printf '\\a'; ls > listed.txt"
    xdotool key Return
    wait_for 60 "the command's file in the $mode mode" test -s "$dir/listed.txt" || return 1
    sleep 2
    kill -TERM "$program_pid" || return 1
    local status=0
    reap_within "$program_pid" 120 "the program under valgrind ($mode mode)" || status=$?
    program_pid=""
    if [ $status -ne 0 ] || grep -q 'uninitialised\|Invalid read\|Invalid write' "$dir/valgrind.log"; then
        echo "valgrind session ($mode mode) failed with status $status:" >&2
        grep -A30 'uninitialised\|Invalid\|ERROR SUMMARY' "$dir/valgrind.log" | head -80 >&2
        return 1
    fi
    grep 'ERROR SUMMARY' "$dir/valgrind.log"
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# A session whose window never came (seen twice on a loaded machine, cause
# unknown: the program had started its shell) is run once more, saying so.
run_session() {
    window_missing=0
    if session "$1"; then
        return 0
    fi
    [ "$window_missing" -eq 1 ] || return 1
    if [ -n "$program_pid" ]; then kill -KILL "$program_pid" 2>/dev/null || true; fi
    program_pid=""
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    xvfb_pid=""
    rm -rf "${work:?}/$1"
    echo "valgrind session: the $1 mode once more"
    session "$1"
}

run_session console
run_session builtin
echo "valgrind sessions: no errors in either mode"
