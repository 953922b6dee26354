#!/usr/bin/env python3
"""Another pad learned on the first run in the emulated ARM system, then a word typed with it alone.

The system of fb_test.py (Debian's kernel and busybox, the self-contained
program, the shipped configuration, which offers the learning and has no PAD
section) with the kernel's uinput module and other_pad, a helper built here
from other_pad.c: a gamepad named "Other Pad" whose buttons SDL numbers 0 to
10 (A is 0, START 9, SELECT 8: none is the original's number for its role)
and whose d-pad is hat 0. The helper takes the emulated keyboard for itself,
so the program gets nothing but the pad, and plays a key pressed on that
keyboard (through QMP) as one of the pad's inputs: the test presses and lets
go of the pad's inputs from here, each when the screen asks for it.

First the offer is declined: the program starts with `-e sh -c 'sleep 300'`,
the offer must be shown, and a tap of a button declines it, which the program
must say it keeps; the pad's SELECT (SDL's button 8, the original's START
while the pad is not learned) then quits.
Started again the same way, the program must show no offer (the button that
quits would only have declined it). Before the next runs /init puts the
shipped file back, and prints the section the declines wrote.

Then the program starts with `-e sh -c 'read w; echo "$w" >word1'`. The offer
must be shown; one of the pad's buttons held until the learning begins takes
it; each role is given its input when the screen asks for it; then, with the
learned pad, the on-screen keyboard's selection is moved and its keys sent
with the learned A to make a word, and the learned B (Return) ends it. Started
again (word2), the program must take the pad as the file's section lays it
out, with no offer; the pad alone makes a second session from the sessions'
list, runs a command in it and shows the first one again, whose screen must
be as it was, and closes the second; and a second word is typed so. /init then prints the
configuration file's PAD section, the words and the backup's MD5 sum: the
declines' section must name the pad, the
section must name the pad and hold every input given, the words must be the
ones typed, and the backup must be the shipped configuration (the second run
wrote nothing).

Usage: pad_test.py --program ARM_PROGRAM [--work DIR] [--keep]
"""

import argparse
import hashlib
import os
import shutil
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import fb_test  # noqa: E402
from fb_test import Failure, harness  # noqa: E402

PAD_NAME = "Other Pad"
HELPER = "/bin/other_pad"

# The roles in the order the screen asks for them, and what the pad gives
# each: a button as SDL numbers it, or a direction of hat 0.
ROLES = [("start", 9), ("up", "up"), ("down", "down"), ("left", "left"), ("right", "right"),
         ("a", 0), ("b", 1), ("x", 2), ("y", 3), ("l", 4), ("r", 5), ("select", 8),
         ("vol_up", 6), ("vol_down", 7), ("click", 10)]
# The button held for the offer, and the one tapped to decline it.
OFFER_BUTTON = 0
# The pad's SELECT, SDL's button 8: while the pad is not learned the original's
# 8, START, which quits.
QUIT_BUTTON = 8

# The words of the two runs and the learned roles that type them: the
# shipped keyboard starts with "q" selected in its section of letters, whose
# rows are q w e r ..., p a s d ... and l z x c ..., and whose moves wrap
# around.
WORDS = [("pawl", ["down", "a", "right", "a", "up", "a", "down", "down", "left", "a", "b"]),
         ("lap", ["up", "a", "up", "right", "a", "left", "a", "b"])]

# Bounds of the waits, in seconds.
OFFER_WAIT = 40    # from the program's start to the offer on the screen
NO_OFFER_S = 6     # how long a start that holds the pad is watched for no offer
ASKED_WAIT = 15    # for the screen to ask for a role
SAVED_WAIT = 20    # for the section to be written
TERMINAL_WAIT = 20  # for the terminal to be shown again
WORD_WAIT = 30     # from Return to the word printed by /init
TAP_S = 0.1        # how long an input is held for a press
PAUSE_S = 0.4      # between the presses that type the word

START = r"""keyboard=""
for e in /sys/class/input/event*; do
    grep -q Keyboard $e/device/name 2>/dev/null && keyboard=/dev/input/${e##*/}
done
[ -n "$keyboard" ] || echo "padtest: no keyboard event device"
@HELPER@ $keyboard &
helper=$!
pad=""
n=0
while [ -z "$pad" ] && [ $n -lt 100 ]; do
    sleep 0.1
    n=$((n + 1))
    for e in /sys/class/input/event*; do
        grep -qx "@PAD_NAME@" $e/device/name 2>/dev/null && pad=/dev/input/${e##*/}
    done
done
[ -n "$pad" ] || echo "padtest: no event device for the pad"
# start RUN COMMAND...: the program with the shell command, a line once it
# holds the pad and one with its status; the status returned.
start() {
    run=$1
    shift
    SDL_VIDEODRIVER=fbcon ./dravilune dravilune.ini -e "$@" </dev/tty1 >/dev/console 2>&1 &
    program=$!
    # The pad open for half a second on end: SDL's scan of the devices
    # opens and closes each at once, SDL_JoystickOpen keeps it.
    seen=0
    n=0
    while [ $seen -lt 5 ] && [ $n -lt 300 ] && kill -0 $program 2>/dev/null; do
        if ls -l /proc/$program/fd 2>/dev/null | grep -q " -> $pad\$"; then
            seen=$((seen + 1))
        else
            seen=0
        fi
        sleep 0.1
        n=$((n + 1))
    done
    if [ $seen -eq 5 ]; then
        echo "padtest: run $run holds the pad"
    else
        echo "padtest: run $run does not hold the pad"
    fi
    wait $program
    status=$?
    echo "padtest: run $run status $status"
    return $status
}
cp dravilune.ini shipped.ini
for run in declined again; do
    start $run sh -c "sleep 300" || break
done
awk '/^\[/ { shown = $0 == "[PAD_OFFER]" } shown { print "padtest: declines: " $0 }' dravilune.ini
cp shipped.ini dravilune.ini
rm -f dravilune.ini.bak
for run in 1 2; do
    start $run sh -c "read w; echo \"\$w\" >word$run" || break
done
kill $helper
wait $helper
awk '/^\[/ { shown = $0 == "[PAD]" } shown { print "padtest: ini: " $0 }' dravilune.ini
for run in 1 2; do
    echo "padtest: word $run: $(cat word$run 2>&1)"
done
echo "padtest: backup: $(md5sum <dravilune.ini.bak 2>&1)"
""".replace("@HELPER@", HELPER).replace("@PAD_NAME@", PAD_NAME)


def build_helper(args):
    """other_pad for the guest, built when its source is newer than it."""
    return fb_test.build_guest_helper(args, "other_pad", "armhf")


def make_initramfs(args, config_text, path, helper):
    """fb_test's initramfs with uinput, the helper and the start above."""
    with open(helper, "rb") as f:
        helper_entry = (HELPER, stat.S_IFREG | 0o755, f.read(), (0, 0))
    saved = fb_test.MODULES, fb_test.START_ON_CONSOLE, fb_test.extra_entries
    fb_test.MODULES = saved[0] + ["uinput"]
    fb_test.START_ON_CONSOLE = START
    fb_test.extra_entries = lambda _: [helper_entry]
    try:
        fb_test.make_initramfs(args, config_text, path)
    finally:
        fb_test.MODULES, fb_test.START_ON_CONSOLE, fb_test.extra_entries = saved


class Pad:
    """The pad's inputs, played by the helper from keys of the emulated keyboard."""

    def __init__(self, machine):
        self.machine = machine

    @staticmethod
    def qcode(given):
        return "f%d" % (given + 1) if isinstance(given, int) else given

    def hold(self, given, down):
        self.machine.qmp.command("input-send-event", events=[
            {"type": "key", "data": {"down": down, "key": {"type": "qcode",
                                                           "data": self.qcode(given)}}}])

    def tap(self, given):
        self.hold(given, True)
        time.sleep(TAP_S)
        self.hold(given, False)


def screen_lines(machine, predictor):
    """The white text on the emulated display, a line each."""
    return predictor.read_text(machine.screendump(), fg=0xFFFF, rows=23, cols=53)


def terminal_lines(machine, predictor):
    """The text area's characters in any colours, a line each."""
    return ["".join(chr(g) if g is not None and 32 <= g < 127 else "?" for g in row).rstrip()
            for row in predictor.read_glyphs(machine.screendump(), rows=21, cols=53)]


def wait_screen(machine, predictor, wanted, what, timeout, wrong=None, read=screen_lines):
    """Until a line of the screen (as `read` reads it) holds `wanted`; fails at
    once when one holds `wrong` (a later question: this one was passed over)."""
    deadline = time.monotonic() + timeout
    while True:
        if machine.proc.poll() is not None:
            raise Failure("%s: the machine stopped first:\n%s" % (what, machine.serial_tail()))
        lines = read(machine, predictor)
        if any(wanted in line for line in lines):
            return lines
        if wrong is not None and any(wrong in line for line in lines):
            raise Failure("%s: the screen shows %r instead" % (what, [l for l in lines if l]))
        if time.monotonic() > deadline:
            raise Failure("%s: not on the screen within %d s; it shows %r; serial console:\n%s"
                          % (what, timeout, [l for l in lines if l], machine.serial_tail()))
        time.sleep(0.1)


def asked(number):
    role = ROLES[number - 1][0]
    return "%d of %d: Press %s" % (number, len(ROLES), role.upper().replace("_", " "))


def printed(serial, prefix):
    return [l[len(prefix):].rstrip("\r") for l in serial.splitlines() if l.startswith(prefix)]


def run(args, helper):
    with open(os.path.join(args.source_dir, "data", "dravilune.ini")) as f:
        shipped = f.read()
    work = tempfile.mkdtemp(prefix="pad-", dir=args.artifacts)
    initrd = os.path.join(work, "initrd.gz")
    make_initramfs(args, shipped, initrd, helper)
    predictor = harness.Predictor(args.source_dir, os.path.join(args.source_dir, "data",
                                                                "dravilune.ini"),
                                  os.path.join(args.source_dir, "data", "background.png"))
    machine = fb_test.Machine(args, initrd, work, 320, 240)
    try:
        machine.wait_serial("other_pad: ready", "the pad made with uinput", fb_test.BOOT_WAIT)
        machine.wait_serial("fbtest: starting the program", "boot", fb_test.BOOT_WAIT)
        print("pad: booted, the pad made, at %.1f s" % machine.elapsed())
        pad = Pad(machine)
        decline_offer(machine, predictor, pad)

        wait_screen(machine, predictor, "This pad is new to the configuration:", "the offer",
                    OFFER_WAIT)
        wait_screen(machine, predictor, "  " + PAD_NAME, "the pad's name in the offer", 1)
        print("pad: the offer shown at %.1f s" % machine.elapsed())

        # Held until the learning asks for its first role: the offer takes a
        # hold of a second for a yes.
        pad.hold(OFFER_BUTTON, True)
        held = time.monotonic()
        wait_screen(machine, predictor, asked(1), "the learning after the offer held",
                    ASKED_WAIT)
        pad.hold(OFFER_BUTTON, False)
        print("pad: the learning begun after a hold of %.1f s" % (time.monotonic() - held))
        for number, (role, given) in enumerate(ROLES, 1):
            wait_screen(machine, predictor, asked(number), "the question for %s" % role,
                        ASKED_WAIT, asked(number + 1) if number < len(ROLES) else None)
            pad.tap(given)
        machine.wait_serial("The pad's section was written into dravilune.ini",
                            "the section saved", SAVED_WAIT)
        print("pad: every role given, the section saved at %.1f s" % machine.elapsed())

        # The terminal again: no more white lines of the learning's own.
        deadline = time.monotonic() + TERMINAL_WAIT
        while any("The pad's section:" in l or "Learning the pad" in l
                  for l in screen_lines(machine, predictor)):
            if time.monotonic() > deadline:
                raise Failure("the learning's screen still shown %d s after the section was "
                              "saved" % TERMINAL_WAIT)
            time.sleep(0.1)
        run_word(pad, 1)
        machine.wait_serial("padtest: run 1 status", "the first run's end", WORD_WAIT)
        # Started again, the program must take the pad as the file's section
        # lays it out, with no offer.
        machine.wait_serial("padtest: run 2 holds the pad", "the second run's pad",
                            fb_test.BOOT_WAIT)
        print("pad: started again at %.1f s" % machine.elapsed())
        second_session(machine, predictor, pad)
        run_word(pad, 2)
        serial = machine.wait_serial("padtest: backup:", "the words and the section printed",
                                     WORD_WAIT)
        print("pad: the second word typed at %.1f s" % machine.elapsed())
        check_printed(serial, shipped, work)
        serial = machine.wait_serial("fbtest: left running:", "the program's status",
                                     fb_test.EXIT_WAIT)
        status = printed(serial, "fbtest: status ")
        if status != ["0"]:
            raise Failure("the program ended with status %r:\n%s" % (status,
                                                                    machine.serial_tail()))
        machine.wait_off(fb_test.POWEROFF_WAIT)
        print("pad: status 0, powered off at %.1f s" % machine.elapsed())
    except Failure:
        if machine.proc.poll() is None:
            machine.screendump().save_png(os.path.join(work, "last-screen.png"))
        print("pad: files of the run in %s" % work, file=sys.stderr)
        raise
    finally:
        machine.close()
    return work


def decline_offer(machine, predictor, pad):
    """The offer declined by a tap and kept; the next start shows none."""
    wait_screen(machine, predictor, "This pad is new to the configuration:", "the first offer",
                OFFER_WAIT)
    pad.tap(OFFER_BUTTON)
    machine.wait_serial('The pad "%s" is not offered its learning again' % PAD_NAME,
                        "the declined offer kept", SAVED_WAIT)
    print("pad: the offer declined by a tap and kept at %.1f s" % machine.elapsed())
    pad.tap(QUIT_BUTTON)
    machine.wait_serial("padtest: run declined status", "the end of the declining run",
                        WORD_WAIT)
    machine.wait_serial("padtest: run again holds the pad", "the next start's pad",
                        fb_test.BOOT_WAIT)
    deadline = time.monotonic() + NO_OFFER_S
    while time.monotonic() < deadline:
        if any("This pad is new" in l for l in screen_lines(machine, predictor)):
            raise Failure("the offer shown again after it was declined")
        time.sleep(0.2)
    pad.tap(QUIT_BUTTON)
    machine.wait_serial("padtest: run again status", "the end of the start with no offer",
                        WORD_WAIT)
    print("pad: started again, no offer in %d s, at %.1f s" % (NO_OFFER_S, machine.elapsed()))


def still_pictures(machine, seconds):
    """The distinct pictures of the display over a while: the cursor drawn and erased."""
    pictures = []
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        seen = machine.screendump()
        if all(seen.data != p.data for p in pictures):
            pictures.append(seen)
        time.sleep(0.1)
    return pictures


def second_session(machine, predictor, pad):
    """With the pad alone: a second session made from the list (ctrl, then
    START, then B), a command typed in it (the keyboard's "q", which its shell
    does not find), and the first one chosen again (ctrl, START, up, A) shows
    its screen as it was; then the second closed from the list (ctrl, START,
    down, X) and the list put away (Y) leave it so too."""
    givens = dict(ROLES)
    first = still_pictures(machine, 1.2)
    if len(first) > 2:
        raise Failure("the first session's screen did not stay still (%d pictures)" % len(first))

    def tap(*roles):
        for role in roles:
            pad.tap(givens[role])
            time.sleep(PAUSE_S)

    tap("vol_down", "start")
    wait_screen(machine, predictor, " 2  (new)", "the list of the sessions", ASKED_WAIT,
                read=terminal_lines)
    tap("b")
    tap("a", "b")
    wait_screen(machine, predictor, "q: not found", "the command in the second session",
                WORD_WAIT, read=terminal_lines)
    print("pad: a second session made and a command run in it at %.1f s" % machine.elapsed())
    tap("vol_down", "start")
    wait_screen(machine, predictor, " 3  (new)", "the list over the second session", ASKED_WAIT,
                read=terminal_lines)
    tap("up", "a")
    machine.wait_picture(first, "the first session shown again", ASKED_WAIT)
    tap("vol_down", "start", "down", "x", "y")
    machine.wait_picture(first, "the first session after the second closed", ASKED_WAIT)
    print("pad: the first session's screen as it was, the second closed, at %.1f s" %
          machine.elapsed())


def run_word(pad, run):
    """The run's word typed with the learned roles."""
    givens = dict(ROLES)
    for role in WORDS[run - 1][1]:
        pad.tap(givens[role])
        time.sleep(PAUSE_S)


def check_printed(serial, shipped, work):
    section = printed(serial, "padtest: ini: ")
    expected = ["[PAD]", "name=" + PAD_NAME] + [
        "%s=%s" % (role, given if isinstance(given, int) else "hat0" + given)
        for role, given in ROLES]
    if [l for l in section if l.strip()] != expected:
        raise Failure("the configuration's PAD section is\n  %s\nnot\n  %s" %
                      ("\n  ".join(section), "\n  ".join(expected)))
    declines = [l for l in printed(serial, "padtest: declines: ") if l.strip()]
    if declines != ["[PAD_OFFER]", "declined=" + PAD_NAME]:
        raise Failure("the declines' section is %r" % declines)
    for run in ("declined", "again"):
        status = printed(serial, "padtest: run %s status " % run)
        if status != ["0"]:
            raise Failure("the %s run of the program ended with status %r" % (run, status))
    for run, (word, _) in enumerate(WORDS, 1):
        status = printed(serial, "padtest: run %d status " % run)
        if status != ["0"]:
            raise Failure("run %d of the program ended with status %r" % (run, status))
        read = printed(serial, "padtest: word %d: " % run)
        if read != [word]:
            raise Failure("in run %d the shell read the word %r, not %r (serial console: %s)" %
                          (run, read, word, os.path.join(work, "serial.log")))
    backup = printed(serial, "padtest: backup: ")
    shipped_sum = hashlib.md5(shipped.encode()).hexdigest()
    if [b.split()[0] for b in backup if b.split()] != [shipped_sum]:
        raise Failure("the backup's MD5 sum is %r, the shipped configuration's %s" %
                      (backup, shipped_sum))
    if "PAD line" in serial:
        raise Failure("the program refused a line of the section:\n%s" % serial)
    print("pad: the section learned (%d roles), the words %s, the backup the shipped file" %
          (len(ROLES), " and ".join(repr(w) for w, _ in WORDS)))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True, help="the self-contained armhf program")
    parser.add_argument("--source-dir", default=fb_test.ROOT)
    parser.add_argument("--work", default=os.path.join(fb_test.ROOT, "build-fb"),
                        help="where the packages are fetched and the runs kept")
    parser.add_argument("--artifacts", default=None,
                        help="where each run keeps its files (default: WORK/runs)")
    parser.add_argument("--keep", action="store_true", help="keep a passed run's files too")
    args = parser.parse_args()
    args.artifacts = args.artifacts or os.path.join(args.work, "runs")
    args.no_console = False
    os.makedirs(args.artifacts, exist_ok=True)
    try:
        if not os.path.isfile(args.program):
            raise Failure("no program at %s" % args.program)
        args.system = fb_test.check_program(args.program)
        if args.system["arch"] != "armhf":
            raise Failure("%s is not an armhf program: other_pad is built for armhf" %
                          args.program)
        try:
            fetched = subprocess.run([os.path.join(HERE, "fetch.sh"), args.work, "armhf"],
                                     timeout=1800)
        except subprocess.TimeoutExpired:
            raise Failure("fetch.sh did not end within 1800 s")
        if fetched.returncode != 0:
            raise Failure("the kernel and busybox packages could not be had (see above)")
        helper = build_helper(args)
        started = time.monotonic()
        work = run(args, helper)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        print("pad: passed in %.1f s" % (time.monotonic() - started))
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
