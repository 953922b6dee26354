#!/usr/bin/env python3
"""Several sessions (sessions=3 in the shipped console configuration), switched
by Ctrl+Alt+digit, Ctrl+Alt+arrows and their list (Ctrl+Alt+0): each keeps its
own screen, vi's among them; a flood in a hidden one while the shown one is
typed into loses no typed byte, leaves the program's memory near where it was
and shows its last line once shown; a session's `exit` shows the next one, the
last `exit` ends the program with status 0, and SIGTERM with three shells
running ends all three and the program with status 0. A pad (of keys) alone
makes a second session, runs a command there and shows the first screen again
as it was.

    test_sessions.py ... --save-screenshot docs/sessions.png
keeps the list as the README's picture.
"""
import os
import signal
import sys
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import PROMPT, check, glyph_line  # noqa: E402


def text(rows):
    return [glyph_line(r) for r in rows]


def shows(s, predictor, wanted, what):
    return s.wait_glyphs(predictor, lambda rows: any(wanted in l for l in text(rows)), what)


def fresh_prompt(s, predictor, what):
    """A new session's screen: its prompt on the top row and nothing below it."""
    return s.wait_glyphs(predictor, lambda rows: text(rows)[0].startswith(PROMPT.strip())
                         and not any(text(rows)[1:]), what)


# A pad of keys: the function keys as the roles the list takes.
PAD_OF_KEYS = ["[PAD]\n", "start=key:f1\n", "vol_down=key:f2\n", "up=key:f3\n",
               "down=key:f4\n", "a=key:f5\n", "b=key:f6\n"]


def with_sessions(ctx, count, extra=()):
    files = ctx.shipped(console=True)
    with open(files["dravilune.ini"], encoding="latin-1") as f:
        lines = [l for l in f if not l.lower().startswith("sessions=")]
    lines.insert(lines.index("[GENERAL]\n") + 1, "sessions=%d\n" % count)
    lines += ["\n"] + list(extra)
    path = os.path.join(ctx.scratch, "sessions.ini")
    with open(path, "w", encoding="latin-1") as f:
        f.writelines(lines)
    files["dravilune.ini"] = path
    return files


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def memory_kib(pid, field):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    raise harness.ScenarioFailure("no %s in the program's status" % field)


def shells(s):
    """The program's children: one shell a session started."""
    return [p for p, _ in harness.descendants(s.proc.pid) if harness._parent(p) == s.proc.pid]


def switching_and_ends(ctx, predictor):
    with ctx.session(with_sessions(ctx, 3)) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("echo first-session")
        s.key("Return")
        shows(s, predictor, "first-session", "the first session's output")
        # A slot not in use: a new session made there, its screen its own.
        s.key("ctrl+alt+2")
        fresh_prompt(s, predictor, "the second session, new")
        resident = memory_kib(s.proc.pid, "VmRSS")
        s.type("sleep 1; yes flood-line | head -c 20000002; echo flood-done; : > flooded")
        s.key("Return")
        s.key("ctrl+alt+1")
        shows(s, predictor, "first-session", "the first session again")
        # Typed while the hidden one floods: every byte arrives.
        typed = "echo abcdefghijklmnopqrstuvwxyz-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ > typed"
        s.type(typed)
        s.key("Return")
        s.wait_file("typed", b"abcdefghijklmnopqrstuvwxyz-0123456789-ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
                    timeout=3 * harness.WAIT)
        check(not os.path.exists(s.path("flooded")),
              "the flood ended before the typing did: nothing was typed during it")
        # The flood's end is on the second screen when it is shown. Its 20 MB
        # may take longer than one wait where the build is slow (sanitizers
        # on two busy cores): the shell's end of it is waited for first.
        s.wait_file("flooded", b"", timeout=4 * harness.WAIT)
        s.key("ctrl+alt+Right")
        shows(s, predictor, "flood-done", "the flood's last line in the second session")
        # The flood went through without being held: the peak stayed near
        # what the program held before it.
        grown = memory_kib(s.proc.pid, "VmHWM") - resident
        check(grown < 8 * 1024, "the program grew by %d KiB over a 20 MB flood" % grown)
        # Stepping wraps among the sessions in use.
        s.key("ctrl+alt+Right")
        shows(s, predictor, "first-session", "the first session by a step")
        # The list, from the keyboard: the third slot chosen and made.
        s.key("ctrl+alt+0")
        s.wait_glyphs(predictor, lambda rows: [l[:3] for l in text(rows)[:3]] == [" 1>", " 2 ", " 3 "]
                      and "(new)" in text(rows)[2], "the list of the sessions")
        if ctx.args.save_screenshot:
            os.makedirs(os.path.dirname(os.path.abspath(ctx.args.save_screenshot)), exist_ok=True)
            ctx.last_shot.save_png(ctx.args.save_screenshot)
        s.key("Down")
        s.key("Down")
        s.key("Return")
        fresh_prompt(s, predictor, "the third session, new")
        # A full-screen program keeps its screen while another is shown.
        with open(s.path("notes.txt"), "w") as f:
            f.write("alpha\nbeta\n")
        s.type("vi notes.txt")
        s.key("Return")
        vi = s.wait_glyphs(predictor, lambda rows: text(rows)[:2] == ["alpha", "beta"], "vi")
        s.key("ctrl+alt+1")
        shows(s, predictor, "first-session", "the first session while vi runs")
        s.key("ctrl+alt+3")
        s.wait_glyphs(predictor, lambda rows: rows == vi, "vi's screen as it was")
        s.type(":q")
        s.key("Return")
        s.wait_glyphs(predictor, lambda rows: any(l.startswith(PROMPT.strip()) for l in text(rows)),
                      "the prompt after vi")
        s.type("exit")
        s.key("Return")
        # The third one's exit: the next in use after it, the first.
        shows(s, predictor, "first-session", "the first session after the third's exit")
        s.type("exit")
        s.key("Return")
        shows(s, predictor, "flood-done", "the second session after the first's exit")
        check(s.proc.poll() is None, "the program ended with a session left")
        s.type("exit")
        s.key("Return")
        status = s.wait_exit()
        check(status == 0, "the last exit ended the program with status %r" % status)


def sigterm_ends_every_shell(ctx, predictor):
    with ctx.session(with_sessions(ctx, 3)) as s:
        s.wait_prompt_glyphs(predictor)
        s.key("ctrl+alt+2")
        fresh_prompt(s, predictor, "the second session")
        s.key("ctrl+alt+3")
        fresh_prompt(s, predictor, "the third session")
        pids = shells(s)
        check(len(pids) == 3, "three shells run: %r" % pids)
        os.kill(s.proc.pid, signal.SIGTERM)
        status = s.wait_exit()
        check(status == 0, "SIGTERM ended the program with status %r" % status)
        deadline = time.monotonic() + harness.WAIT
        while any(alive(p) for p in pids) and time.monotonic() < deadline:
            time.sleep(0.05)
        check(not any(alive(p) for p in pids),
              "shells left running after SIGTERM: %r" % [p for p in pids if alive(p)])


def the_pad_alone(ctx, predictor):
    """The pad makes a second session, a command runs in it, and the pad
    shows the first one again as it was."""
    with ctx.session(with_sessions(ctx, 3, PAD_OF_KEYS)) as s:
        s.wait_prompt_glyphs(predictor)
        s.type("echo first-here")
        s.key("Return")
        first = shows(s, predictor, "first-here", "the first session's output")
        # ctrl (17), then Start: the list; B makes the next session.
        s.key("F2", "F1")
        s.wait_glyphs(predictor, lambda rows: text(rows)[0].startswith(" 1>"), "the list by the pad")
        s.key("F6")
        fresh_prompt(s, predictor, "the second session, made by the pad")
        s.type("echo second-here")
        s.key("Return")
        shows(s, predictor, "second-here", "the second session's output")
        # The list again: up to the first, A shows it.
        s.key("F2", "F1")
        s.wait_glyphs(predictor, lambda rows: text(rows)[1].startswith(" 2>"),
                      "the list with the second shown")
        s.key("F3", "F5")
        s.wait_glyphs(predictor, lambda rows: rows == first, "the first screen as it was")


def scenario(ctx):
    predictor = ctx.predictor()
    switching_and_ends(ctx, predictor)
    sigterm_ends_every_shell(ctx, predictor)
    the_pad_alone(ctx, predictor)


if __name__ == "__main__":
    harness.run("sessions", scenario,
                [("--save-screenshot", "also write the list of the sessions to this PNG file")])
