#!/bin/bash
# The Wayland driver of our SDL 1.2 against a stand-in compositor
# (tests/sdl/stand_in_compositor.c), for what a real compositor never gives.
# The program is tests/sdl/wayland_client.cpp linked against the patched SDL;
# the compositor plays its script once the program has drawn (its window's
# title "drawn").
# Checked:
# - a keymap that does not compile (text that is none), on a system without
#   keymap files (XKB_CONFIG_ROOT an empty folder, as on a handheld): the
#   driver says so and takes the US keymap, whose keysyms and characters the
#   next keys give, with Shift held too;
# - touch: the first finger is the pointer with its left button (down, motion,
#   up); a second finger while the first is down is not seen, and once the
#   first is up the next finger plays the pointer, as after the compositor
#   cancelled the touch (the button let go); all in order, also with
#   SDL's cursor shown (drawn and pushed at each motion);
# - a compositor without RGB565 gets buffers of XRGB8888, one with it
#   RGB565, and in both the last committed buffer is the program's picture;
# - the compositor ended (its socket closed) after each: SDL_QUIT, status 0.
# Usage: tests/sdl/stand_in.sh COMPOSITOR CLIENT
set -euo pipefail

compositor="$1"
client="$2"
rt="$(mktemp -d "${TMPDIR:-/tmp}/dravilune-stand-in.XXXXXX")"
compositor_pid=""
client_pid=""
client_argument=""
cleanup() {
    [ -z "$client_pid" ] || kill "$client_pid" 2>/dev/null || true
    [ -z "$compositor_pid" ] || kill "$compositor_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$rt"
}
trap cleanup EXIT
chmod 700 "$rt"
mkdir "$rt/no-keymaps"

fail() {
    echo "FAIL: $*" >&2
    for log in compositor.log client.log client.err; do
        [ -s "$rt/$log" ] && { echo "--- $log" >&2; tail -n 30 "$rt/$log" >&2; }
    done
    exit 1
}

# session NAME SCRIPT [COMPOSITOR_OPTION...] [-- VARIABLE=VALUE...]: the
# compositor with SCRIPT and its options, the program as its client (with the
# argument in $client_argument, if any); once the
# program has drawn, the script is played and SETTLED (a command) holds, the
# compositor is ended (SIGTERM) a little later, and the program must end on
# SDL_QUIT with status 0.
session() {
    local name="$1" script="$2"
    shift 2
    local options=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        options+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    printf '%s\n' "$script" >"$rt/script"
    rm -f "$rt/$name" "$rt/$name.lock" "$rt/shot.ppm"
    env XDG_RUNTIME_DIR="$rt" "$compositor" "$name" --script "$rt/script" --when-titled drawn \
        --shot "$rt/shot.ppm" "${options[@]}" >"$rt/compositor.log" 2>&1 &
    compositor_pid=$!
    wait_for "$name: the stand-in compositor's socket" test -S "$rt/$name"
    : >"$rt/client.log"
    env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u DISPLAY WAYLAND_DISPLAY="$rt/$name" "$@" \
        "$client" "$rt/expected.ppm" ${client_argument:+"$client_argument"} \
        >"$rt/client.log" 2>"$rt/client.err" </dev/null &
    client_pid=$!
    wait_for "$name: the program's picture and the script" played
    wait_for "$name: ${settled[*]}" "${settled[@]}"
    # Anything more it would see.
    sleep 0.1
    kill -TERM "$compositor_pid"
    wait "$compositor_pid" || fail "$name: the stand-in compositor failed"
    compositor_pid=""
    local status=0
    wait_for "$name: the program's end after the compositor's" gone "$client_pid"
    wait "$client_pid" || status=$?
    client_pid=""
    [ $status -eq 0 ] || fail "$name: the program ended with status $status"
    [ "$(head -n 1 "$rt/client.log")" = "driver wayland" ] || fail "$name: the program took another driver"
    [ "$(tail -n 1 "$rt/client.log")" = quit ] || fail "$name: no SDL_QUIT when the compositor ended"
    grep -q "connection to the compositor is lost" "$rt/client.err" ||
        fail "$name: the program did not say the connection was lost"
}
played() { grep -qx drawn "$rt/client.log" && grep -qx played "$rt/compositor.log"; }
settled=()
# events_in N: the program has reported N events; picture_shown: the last
# buffer committed is its picture.
events_in() { [ "$(events | wc -l)" -ge "$1" ]; }
picture_shown() { cmp -s "$rt/shot.ppm" "$rt/expected.ppm"; }
gone() { ! kill -0 "$1" 2>/dev/null; }
# wait_for WHAT COMMAND...: COMMAND run until it succeeds, within 5 s.
wait_for() {
    local what="$1" end=$((SECONDS + 5))
    shift
    until "$@"; do
        [ $SECONDS -lt $end ] || fail "waited 5 s for $what"
        sleep 0.02
    done
}

# events: what the program reported between its picture and its end.
events() { sed -e '1,/^drawn$/d' -e '/^quit$/d' "$rt/client.log"; }
expect_events() {
    local got
    got="$(events)"
    [ "$got" = "$2" ] || fail "$1: the program saw
$got
instead of
$2"
}

started=$SECONDS

# Evdev codes: 30 a, 3 2, 57 space, 28 Return, 103 Up; Shift is the mask 1.
settled=(events_in 12)
session keymap 'key 30 down
key 30 up
mods 1
key 30 down
key 30 up
key 3 down
key 3 up
mods 0
key 57 down
key 57 up
key 28 down
key 28 up
key 103 down
key 103 up' --keymap garbage -- XKB_CONFIG_ROOT="$rt/no-keymaps"
grep -q "keymap does not compile; taking the US keymap" "$rt/client.err" ||
    fail "keymap: the driver did not say the compositor's keymap does not compile"
expect_events keymap 'down 97 97
up 97
down 97 65
up 97
down 50 64
up 50
down 32 32
up 32
down 13 13
up 13
down 273 0
up 273'

# With SDL's cursor shown too: SDL draws it and pushes it at each motion,
# from inside the driver's reading of the compositor's events.
touch_script='touch down 0 100 50
touch motion 0 150 70
touch down 1 10 10
touch motion 1 20 20
touch up 1
touch motion 0 160 80
touch up 0
touch down 1 30 40
touch up 1
touch down 2 50 60
touch cancel 2
touch down 3 70 80
touch up 3'
settled=(events_in 14)
for client_argument in "" cursor; do
    session touch "$touch_script"
    expect_events "touch${client_argument:+ with the cursor shown}" 'motion 100 50
button 1 down 100 50
motion 150 70
motion 160 80
button 1 up 160 80
motion 30 40
button 1 down 30 40
button 1 up 30 40
motion 50 60
button 1 down 50 60
button 1 up 50 60
motion 70 80
button 1 down 70 80
button 1 up 70 80'
done
client_argument=""

for formats in xrgb8888 rgb565; do
    option=()
    format=XRGB8888
    if [ $formats = rgb565 ]; then
        option=(--rgb565)
        format=RGB565
    fi
    settled=(picture_shown)
    session "$formats" '' "${option[@]}"
    [ "$(grep '^buffer ' "$rt/compositor.log")" = "buffer 320x240 $format" ] ||
        fail "$formats: the buffers were not all of 320x240 in $format: $(cat "$rt/compositor.log")"
    cmp -s "$rt/shot.ppm" "$rt/expected.ppm" ||
        fail "$formats: the last buffer is not the program's picture" \
            "($(cmp -l "$rt/shot.ppm" "$rt/expected.ppm" 2>&1 | wc -l) bytes differ)"
done

echo "The Wayland driver against a stand-in compositor: a keymap that does not compile, touch (also with SDL's cursor)," \
    "XRGB8888 or RGB565 buffers, the socket closed: $((SECONDS - started)) s"
