#!/bin/bash
# The Wayland driver of our SDL 1.2 under a real compositor: Debian's sway,
# headless (wlroots' headless backend, the pixman renderer, no input devices)
# with one output of 320x240, run as a throwaway user (sway refuses root; the
# caller itself when it is not root) with a runtime folder of its own. The
# program (tests/sdl/wayland_client.cpp linked against the patched static SDL)
# runs as the caller with only WAYLAND_DISPLAY set, to the socket's absolute
# path, as a port is started on a handheld. Checked:
# - where no compositor answers, the driver steps aside: with no framebuffer
#   either, SDL_Init's "No available video device" and nothing more;
# - without SDL_VIDEODRIVER the wayland driver is taken;
# - grim's screenshot of the output equals what the program drew, pixel for
#   pixel (a full-screen toplevel, pushed in pieces faster than it is shown);
# - keys typed with wtype (the virtual-keyboard protocol) reach the program as
#   SDL's keysyms and unicode, each press and release once;
# - the buttons and the wheel of a virtual pointer (POINTER, wlroots'
#   protocol) reach it as SDL's buttons 1-5, where the pointer is;
# - the output changed to 640x480, the window is the picture scaled to fit and
#   the pointer's place is the picture's;
# - the toplevel's close (swaymsg kill) is SDL_QUIT: the program ends, status 0;
# - sway killed in the middle of a session: SDL_QUIT, again when the program
#   lets the first go, status 0, no hang;
# and the picture (converted to XRGB8888) and the compositor's end again under
# a headless weston.
# Given DRAVILUNE and LIBDIR, the program built against the classic SDL 1.2
# runs too, with LIBDIR's libSDL-1.2.so.0 (the patched one with this driver)
# in place of the classic one (LIBDIR "-": a self-contained program, run by
# EMULATOR when one is given), started on the shipped configuration: its
# window is the toplevel "dravilune" and shows on the output, a command typed with wtype reaches its shell (which writes a file), and it
# ends with status 0 after the toplevel's close and after sway's end. Where
# fb_reference is built (FB_REFERENCE, else build-classic's; with LIBDIR's
# library, else the classic one it was built against) grim's screenshot after
# the typed command is the picture it draws on SDL's dummy driver for the same
# session (tests/sdl/program_reference.py: this machine's shell with HOME in
# its folder, as here), pixel for pixel in RGB565's bits with the cursor
# drawn or erased. Given POINTER, clicks of it select keys on the on-screen
# keyboard, which Insert sends to the shell.
# Given PORT_ZIP too (a firmware's zip of packaging/make_ports.py), the port
# runs as the firmware's ports menu starts it where sway holds the display:
# the folder as unpacked, its program for the emulator's processor (aarch64
# or armhf) on its configuration (scale=auto, fullscreen=true, font=auto)
# with its fonts, on an output of 640x480, with SDL_VIDEO_WAYLAND_WMCLASS as
# the launcher sets it: the toplevel of that app id is full screen at 640x480
# without anyone but the program asking, in buffers of 640x480, `stty size`
# says 26 rows of 80 columns, and the close ends the program with status 0.
# Skips (status 0, saying why) when sway, swaymsg, grim or wtype is missing.
# CLIENT "-": the program alone; POINTER "-": no clicks.
# Usage: tests/sdl/wayland.sh CLIENT|- POINTER|- [DRAVILUNE LIBDIR|- [EMULATOR [PORT_ZIP]]]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
client=""
pointer=""
[ "$1" = - ] || client="$(absolute "$1")"
[ "$2" = - ] || pointer="$(absolute "$2")"
[ -z "$client" ] || [ -n "$pointer" ] || { echo "CLIENT needs POINTER" >&2; exit 2; }
program=""
libdir=""
emulator=()
port_zip=""
if [ $# -ge 4 ]; then
    program="$(absolute "$3")"
    [ "$4" = - ] || libdir="$(cd "$4" && pwd)"
    [ $# -lt 5 ] || emulator=("$5")
    [ $# -lt 6 ] || port_zip="$(absolute "$6")"
fi
for tool in sway swaymsg grim wtype; do
    command -v "$tool" >/dev/null || {
        echo "SKIP the Wayland driver under sway: $tool is missing (tools/install_deps.sh test installs it)"
        exit 0
    }
done

rt="$(mktemp -d "${TMPDIR:-/tmp}/dravilune-wayland.XXXXXX")"
user=""
sway_pid=""
client_pid=""
reference_pid=""
cleanup() {
    [ -z "$client_pid" ] || kill -KILL "$client_pid" 2>/dev/null || true
    [ -z "$reference_pid" ] || kill -KILL "$reference_pid" 2>/dev/null || true
    [ -z "$sway_pid" ] || kill -KILL "$sway_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    [ -z "$user" ] || userdel "$user" 2>/dev/null || true
    [ -n "${KEEP_RT:-}" ] || rm -rf "$rt"
}
trap cleanup EXIT

as_sway=()
if [ "$(id -u)" -eq 0 ]; then
    if ! command -v useradd >/dev/null || ! command -v userdel >/dev/null; then
        echo "SKIP the Wayland driver under sway: sway refuses root, and useradd is missing"
        exit 0
    fi
    user="dravilune-wl$$"
    useradd --system --no-create-home --home-dir "$rt" --shell /usr/sbin/nologin "$user"
    chown "$user:" "$rt"
    as_sway=(setpriv --reuid="$user" --regid="$user" --clear-groups)
fi
chmod 700 "$rt"

fail() {
    echo "FAIL: $*" >&2
    for log in sway.log client.log client.err; do
        [ -s "$rt/$log" ] && { echo "--- $log" >&2; tail -n 20 "$rt/$log" >&2; }
    done
    exit 1
}

# wait_for SECONDS WHAT COMMAND...: COMMAND run until it succeeds.
wait_for() {
    local seconds="$1" what="$2"
    shift 2
    local end=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $end ] || fail "waited $seconds s for $what"
        sleep 0.05
    done
}

# sway_conf WIDTH HEIGHT: sway's configuration, one output of that size.
sway_conf() {
    output_w="$1"
    output_h="$2"
    printf 'output HEADLESS-1 mode %sx%s position 0 0\ndefault_border none\nxwayland disable\n' \
        "$output_w" "$output_h" >"$rt/sway.conf"
    chmod 644 "$rt/sway.conf"
}
sway_conf 320 240
# start_sway: sway in the background, until its output has the configured size.
start_sway() {
    rm -f "$rt"/wayland-* "$rt"/sway-ipc.*
    "${as_sway[@]}" env -i HOME="$rt" PATH="$PATH" XDG_RUNTIME_DIR="$rt" WLR_BACKENDS=headless \
        WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 sway -c "$rt/sway.conf" >"$rt/sway.log" 2>&1 &
    sway_pid=$!
    wait_for 10 "sway's sockets in its runtime folder" sockets_ready
    # What the tools and the programs are given: the sockets' paths, nothing more.
    tool_env=(env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u DISPLAY WAYLAND_DISPLAY="$socket" SWAYSOCK="$ipc")
    wait_for 10 "sway's output at ${output_w}x$output_h" output_ready
}
socket=""
ipc=""
sockets_ready() {
    kill -0 "$sway_pid" 2>/dev/null || fail "sway ended at its start"
    socket="$(find "$rt" -maxdepth 1 -type s -name 'wayland-*' | head -n 1)"
    ipc="$(find "$rt" -maxdepth 1 -type s -name 'sway-ipc.*.sock' | head -n 1)"
    [ -n "$socket" ] && [ -n "$ipc" ]
}
output_ready() {
    "${tool_env[@]}" swaymsg -r -t get_outputs 2>/dev/null | tr -d ' \n' |
        grep -q "\"current_mode\":{\"width\":$output_w,\"height\":$output_h"
}
stop_sway() {
    kill -KILL "$sway_pid"
    wait "$sway_pid" 2>/dev/null || true
    sway_pid=""
}

# start_client [VARIABLE=VALUE...] [-- ARGUMENT]: the program in the
# background, until it has drawn.
start_client() {
    local variables=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        variables+=("$1")
        shift
    done
    [ $# -eq 0 ] || shift
    : >"$rt/client.log"
    "${tool_env[@]}" "${variables[@]}" "$client" "$rt/expected.ppm" "$@" >"$rt/client.log" \
        2>"$rt/client.err" </dev/null &
    client_pid=$!
    wait_for 10 "the program's picture (\"drawn\")" grep -qx drawn "$rt/client.log"
    [ "$(head -n 1 "$rt/client.log")" = "driver wayland" ] ||
        fail "the program took another driver: $(head -n 1 "$rt/client.log")"
}

# reap SECONDS WHAT: the program in the background ended by WHAT within
# SECONDS, with status 0.
client_gone() { ! kill -0 "$client_pid" 2>/dev/null; }
reap() {
    wait_for "$1" "the program's end after $2" client_gone
    local status=0
    wait "$client_pid" || status=$?
    client_pid=""
    [ "$status" -eq 0 ] || fail "the program ended with status $status after $2"
}

# end_client WHAT: the small program ended by WHAT, on SDL_QUIT.
end_client() {
    reap 5 "$1"
    [ "$(tail -n 1 "$rt/client.log")" = quit ] || fail "no SDL_QUIT after $1"
}

# The small program's sessions.
client_sessions() {
# Where no compositor answers (no socket at WAYLAND_DISPLAY, or a name
# without a runtime folder), the driver is not available and the next one is
# tried; with no framebuffer either there is none: SDL's message, status 1,
# and nothing said by libwayland.
if [ ! -e /dev/fb0 ]; then
    for absent in "WAYLAND_DISPLAY=$rt/absent" "WAYLAND_DISPLAY=wayland-0"; do
        status=0
        env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u DISPLAY "$absent" \
            "$client" "$rt/expected.ppm" >"$rt/client.log" 2>"$rt/client.err" </dev/null || status=$?
        if [ $status -ne 1 ] || [ "$(cat "$rt/client.err")" != "SDL_Init: No available video device" ]; then
            fail "with $absent and no compositor: status $status, said: $(cat "$rt/client.err")"
        fi
    done
else
    echo "This machine has /dev/fb0: the start with no compositor and no framebuffer is not tried"
fi

started=$SECONDS
start_sway
start_client WAYLAND_DEBUG=client
same_picture() {
    "${tool_env[@]}" grim -t ppm "$rt/shot.ppm" 2>>"$rt/grim.log" && cmp -s "$rt/shot.ppm" "$rt/expected.ppm"
}
end=$((SECONDS + 5))
until same_picture; do
    [ $SECONDS -lt $end ] || fail "waited 5 s for a screenshot equal to the program's picture:" \
        "$(cmp -l "$rt/shot.ppm" "$rt/expected.ppm" 2>&1 | wc -l) bytes differ; grim: $(tail -n 1 "$rt/grim.log" 2>/dev/null)"
    sleep 0.1
done

# No faster than shown: each buffer attached after the first waits for the
# frame callback of the one before, and the pushes made in a burst are merged
# (the program pushes 11 times).
attaches="$(awk '/-> wl_surface@[0-9]+\.attach\(/ { if (n++ && !done) early++; done = 0 }
    /wl_callback@[0-9]+\.done\(/ { done = 1 }
    END { print n + 0, early + 0 }' "$rt/client.err")"
read -r attached early <<<"$attaches"
[ "$early" -eq 0 ] || fail "$early of $attached buffers were attached before the last one was shown"
[ "$attached" -lt 11 ] || fail "each of the program's pushes was attached ($attached): none were merged"
# sway offers RGB565: the buffers are of it.
grep -Eq 'create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 320, 240, 640, 909199186\)' "$rt/client.err" ||
    fail "the program's buffers are not 320x240 of RGB565"

# Each wtype is a new virtual keyboard: the program asks for the seat's
# keyboard when it appears, so each waits (-s) before typing.
"${tool_env[@]}" wtype -s 200 'aZ1' || fail "wtype could not type"
"${tool_env[@]}" wtype -s 200 -k Return -k Left || fail "wtype could not type"
"${tool_env[@]}" wtype -s 200 'é' || fail "wtype could not type"
expected_keys='down 97 97
up 97
down 122 90
up 122
down 49 49
up 49
down 13 13
up 13
down 276 0
up 276
down 233 233
up 233'
keys_in() { [ "$(grep -cE '^(down|up) ' "$rt/client.log")" -ge 12 ]; }
wait_for 5 "twelve key events" keys_in
keys="$(grep -E '^(down|up) ' "$rt/client.log")"
[ "$keys" = "$expected_keys" ] || fail "the keys came as
$keys
instead of
$expected_keys"

"${tool_env[@]}" "$pointer" move 100 50 click left move 319 239 click right wheel 10 wheel -10 ||
    fail "the virtual pointer could not point"
expected_buttons='button 1 down 100 50
button 1 up 100 50
button 3 down 319 239
button 3 up 319 239
button 5 down 319 239
button 5 up 319 239
button 4 down 319 239
button 4 up 319 239'
buttons_in() { [ "$(grep -c '^button ' "$rt/client.log")" -ge 8 ]; }
wait_for 5 "eight button events" buttons_in
buttons="$(grep '^button ' "$rt/client.log")"
[ "$buttons" = "$expected_buttons" ] || fail "the pointer's buttons came as
$buttons
instead of
$expected_buttons"

# The output made 640x480: the window, configured to that size, is the
# picture scaled to fit (checked inside blocks of one colour, which scaling
# keeps whatever its filter), and the pointer's place is the picture's.
"${tool_env[@]}" swaymsg output HEADLESS-1 mode 640x480 >/dev/null || fail "sway kept its output's mode"
scaled_picture() {
    "${tool_env[@]}" grim -t ppm "$rt/shot.ppm" 2>>"$rt/grim.log" && python3 -c '
import sys
def ppm(path):
    blob = open(path, "rb").read()
    magic, size, _, data = blob.split(b"\n", 3)
    return tuple(map(int, size.split())), data
(w, h), shot = ppm(sys.argv[1])
_, expected = ppm(sys.argv[2])
inside = [(40, 30), (160, 220), (170, 120), (65, 165), (310, 230), (285, 20)]
ok = (w, h) == (640, 480) and all(
    shot[((2 * y) * w + 2 * x) * 3:][:3] == expected[(y * 320 + x) * 3:][:3] for x, y in inside)
sys.exit(0 if ok else 1)
' "$rt/shot.ppm" "$rt/expected.ppm"
}
wait_for 5 "a screenshot of 640x480 with the picture scaled to fit" scaled_picture
"${tool_env[@]}" "$pointer" move 150 70 click left || fail "the virtual pointer could not point"
buttons_scaled() { [ "$(grep -c '^button ' "$rt/client.log")" -ge 10 ]; }
wait_for 5 "the button events on the scaled picture" buttons_scaled
buttons="$(grep '^button ' "$rt/client.log" | tail -n 2)"
[ "$buttons" = "button 1 down 150 70
button 1 up 150 70" ] || fail "on the scaled picture the button came as $buttons, not at (150, 70)"

"${tool_env[@]}" swaymsg kill >/dev/null || fail "swaymsg kill failed"
end_client "the toplevel's close"

# The program lets the first SDL_QUIT go: another comes.
start_client -- ignore-first-quit
stop_sway
end_client "sway's end"
grep -qx "quit ignored" "$rt/client.log" || fail "the program's first SDL_QUIT after sway's end did not come"
grep -q "connection to the compositor is lost" "$rt/client.err" ||
    fail "the program did not say the connection was lost"
echo "The Wayland driver under a headless sway: picture ($attached buffers shown for 11 pushes)," \
    "keys, pointer, scaled to a 640x480 output, close and the compositor's end: $((SECONDS - started)) s"

# The same picture and the compositor's end under Debian's weston, headless
# (its pixman renderer, the desktop shell, an output of 320x240), in buffers
# of XRGB8888 this time (SDL_WAYLAND_FORMAT), whose
# screenshots weston-screenshooter takes (weston started with --debug) as PNG
# files, read by the end-to-end tests' reader.
if command -v weston >/dev/null && command -v weston-screenshooter >/dev/null; then
    started=$SECONDS
    "${as_sway[@]}" env -i HOME="$rt" PATH="$PATH" XDG_RUNTIME_DIR="$rt" weston \
        --backend=headless-backend.so --use-pixman --width=320 --height=240 --socket=weston-0 \
        --debug --idle-time=0 >"$rt/sway.log" 2>&1 &
    sway_pid=$!
    wait_for 10 "weston's socket" test -S "$rt/weston-0"
    tool_env=(env -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER -u DISPLAY WAYLAND_DISPLAY="$rt/weston-0")
    start_client WAYLAND_DEBUG=client SDL_WAYLAND_FORMAT=xrgb8888
    grep -Eq 'create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 320, 240, 1280, 1\)' "$rt/client.err" ||
        fail "with SDL_WAYLAND_FORMAT=xrgb8888 the buffers are not 320x240 of XRGB8888"
    mkdir -p "$rt/shots"
    weston_same_picture() {
        rm -f "$rt"/shots/*.png
        (cd "$rt/shots" && "${tool_env[@]}" weston-screenshooter >>"$rt/grim.log" 2>&1) &&
            python3 -c '
import sys
sys.path.insert(0, sys.argv[1])
import harness
shot = harness.read_png(sys.argv[2])
expected = open(sys.argv[3], "rb").read().split(b"\n", 3)[3]
sys.exit(0 if bytes(shot.data) == expected else 1)
' "$root/tests/e2e" "$rt"/shots/*.png "$rt/expected.ppm"
    }
    wait_for 10 "a screenshot under weston equal to the program's picture" weston_same_picture
    stop_sway
    end_client "weston's end"
    echo "The Wayland driver under a headless weston: picture in XRGB8888 and the compositor's end:" \
        "$((SECONDS - started)) s"
else
    echo "SKIP the Wayland driver under weston: weston or weston-screenshooter is missing" \
        "(tools/install_deps.sh test installs weston)"
fi

}
# The program's own picture of the session typed under sway below, drawn from
# here on, meanwhile, on SDL's dummy driver by fb_reference (LIBDIR's
# library, else the classic one it was built against).
if [ -n "$program" ]; then
    typed_command="echo typed >typed.txt"
    reference="${FB_REFERENCE:-$root/build-classic/build/tests/system/fb_reference}"
    if [ -x "$reference" ]; then
        reference_lib="$libdir"
        [ -n "$reference_lib" ] ||
            reference_lib="$(dirname "$(find "$root/build-classic/prefix" -name libSDL-1.2.so.0 2>/dev/null |
                head -n 1)")"
        mkdir -p "$rt/reference"
        "$here/program_reference.py" draw "$reference" "$reference_lib" "$rt/reference" \
            "$typed_command"$'\r' >"$rt/reference.log" 2>&1 &
        reference_pid=$!
    else
        echo "SKIP the program's picture under sway: no fb_reference at $reference" \
            "(tests/classic/run.sh builds it)"
    fi
fi
[ -z "$client" ] || client_sessions

[ -n "$program" ] || exit 0
started=$SECONDS
run_dir="$rt/program"
mkdir -p "$run_dir"
cp "$root/data/dravilune.ini" "$root/data/background.png" "$run_dir/"
toplevel_shown() { "${tool_env[@]}" swaymsg -r -t get_tree | grep -q '"app_id": "dravilune"'; }
# start_program: the program on the shipped configuration, until its window shows.
start_program() {
    local library=()
    [ -z "$libdir" ] || library=(LD_LIBRARY_PATH="$libdir")
    (cd "$run_dir" && exec "${tool_env[@]}" HOME="$run_dir" "${library[@]}" "${emulator[@]}" \
        "$program" dravilune.ini </dev/null >"$rt/client.log" 2>"$rt/client.err") &
    client_pid=$!
    wait_for 20 "the toplevel \"dravilune\"" toplevel_shown
}
# changed_from PPM: a screenshot differs from PPM.
changed_from() {
    "${tool_env[@]}" grim -t ppm "$rt/shot.ppm" 2>>"$rt/grim.log" && ! cmp -s "$rt/shot.ppm" "$1"
}
start_sway
"${tool_env[@]}" grim -t ppm "$rt/empty.ppm" || fail "grim could not take the empty output"
start_program
wait_for 5 "a screenshot of the program's window, not of the empty output" changed_from "$rt/empty.ppm"
"${tool_env[@]}" wtype -s 300 "$typed_command" -k Return || fail "wtype could not type"
typed() { [ "$(cat "$run_dir/typed.txt" 2>/dev/null)" = typed ]; }
wait_for 5 "the typed command's file from the program's shell" typed
checked="window, typing"
# grim's screenshot is the program's own picture, pixel for pixel in its 16
# bits, with the cursor drawn or erased.
if [ -n "$reference_pid" ]; then
    wait "$reference_pid" || fail "the program's picture on the dummy driver: $(tail -n 5 "$rt/reference.log")"
    reference_pid=""
    shown_as_drawn() {
        "${tool_env[@]}" grim -t ppm "$rt/shot.ppm" 2>>"$rt/grim.log" &&
            "$here/program_reference.py" same "$rt/shot.ppm" "$rt"/reference/expected.{0,1}.ppm \
                >"$rt/same.log"
    }
    end=$((SECONDS + 5))
    until shown_as_drawn; do
        [ $SECONDS -lt $end ] || fail "waited 5 s for a screenshot equal to the program's picture" \
            "on the dummy driver: $(cat "$rt/same.log")"
        sleep 0.1
    done
    checked="$checked, its picture pixel for pixel"
fi
# A click on the on-screen keyboard selects the key under the pointer, which
# Insert sends: "d" (row 22, column 14 of 6x10 cells) after a typed "echo ",
# and "Ret" (columns 50-52) to run the command.
if [ -n "$pointer" ]; then
    "${tool_env[@]}" wtype -s 300 'echo ' || fail "wtype could not type"
    "${tool_env[@]}" "$pointer" move 87 225 click left || fail "the virtual pointer could not point"
    "${tool_env[@]}" wtype -s 300 -k Insert ' >clicked.txt' || fail "wtype could not type"
    "${tool_env[@]}" "$pointer" move 309 225 click left || fail "the virtual pointer could not point"
    "${tool_env[@]}" wtype -s 300 -k Insert || fail "wtype could not type"
    clicked() { [ "$(cat "$run_dir/clicked.txt" 2>/dev/null)" = d ]; }
    wait_for 5 "the command of the clicked keys to write \"d\"" clicked
    checked="$checked, clicks on its keyboard"
fi
"${tool_env[@]}" swaymsg kill >/dev/null || fail "swaymsg kill failed"
reap 15 "the program's close"
start_program
stop_sway
reap 15 "sway's end in the middle of the program's session"
echo "$(basename "$program")${emulator[*]:+ under ${emulator[*]}}${libdir:+ with the patched libSDL-1.2.so.0} under sway:" \
    "$checked, close and the compositor's end: $((SECONDS - started)) s"

[ -n "$port_zip" ] || exit 0
started=$SECONDS
case "${emulator[*]}" in
*aarch64*) port_program=dravilune.aarch64 ;;
*) port_program=dravilune.armhf ;;
esac
mkdir -p "$rt/port"
(cd "$rt/port" && unzip -q "$port_zip") || fail "$port_zip could not be unpacked"
run_dir="$(dirname "$(find "$rt/port" -name "$port_program" | head -n 1)")"
[ -x "$run_dir/$port_program" ] || fail "$port_zip holds no $port_program"
toplevel_of_port() {
    "${tool_env[@]}" swaymsg -r -t get_tree | python3 -c '
import json, sys
def nodes(n):
    yield n
    for c in n.get("nodes", []) + n.get("floating_nodes", []):
        yield from nodes(c)
for n in nodes(json.load(sys.stdin)):
    if n.get("app_id") == sys.argv[1]:
        r = n["rect"]
        print("%dx%d %s" % (r["width"], r["height"], n.get("fullscreen_mode")))
' "$port_program"
}
sway_conf 640 480
start_sway
(cd "$run_dir" && exec "${tool_env[@]}" SDL_VIDEO_WAYLAND_WMCLASS="$port_program" WAYLAND_DEBUG=client \
    "${emulator[@]}" "./$port_program" dravilune.ini </dev/null >"$rt/client.log" 2>"$rt/client.err") &
client_pid=$!
port_shown() { [ -n "$(toplevel_of_port)" ]; }
wait_for 20 "the toplevel \"$port_program\"" port_shown
port_full_screen() { [ "$(toplevel_of_port)" = "640x480 1" ]; }
wait_for 10 "the port's window full screen at 640x480" port_full_screen
"${tool_env[@]}" wtype -s 300 'stty size >size.txt' -k Return || fail "wtype could not type"
sized() { [ "$(cat "$run_dir/size.txt" 2>/dev/null)" = "26 80" ]; }
wait_for 10 "stty size in the port's shell to say 26 80" sized
grep -Eq 'create_buffer\(new id wl_buffer@[0-9]+, [0-9]+, 640, 480, ' "$rt/client.err" ||
    fail "the port's buffers are not 640x480"
"${tool_env[@]}" swaymsg kill >/dev/null || fail "swaymsg kill failed"
reap 15 "the port's close"
echo "$port_program from $(basename "$port_zip") under sway at 640x480: full screen as it asks," \
    "80x26 in 640x480 buffers, close: $((SECONDS - started)) s"
