#!/usr/bin/env python3
"""Ending: the shell's `exit`, and a close request from the window manager.

Both show the sync message at the start of the row below the cursor and
"done." after it, then the program ends with status 0 about a second later.
What the shell wrote last stands above the message however fast it ended: a
program's last line, why a program could not start, the echo of an `exit`
typed in one go.
"""
import sys
import threading
import time

sys.dont_write_bytecode = True
import harness  # noqa: E402
from harness import check, glyph_line, ScenarioFailure, TEXT_HEIGHT, WIDTH, PROMPT  # noqa: E402

MESSAGE = "\nSyncing SD card, don't power off..."
DONE = "Syncing SD card, don't power off...done."


def dead(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def watch_death(pid, times):
    """Records when the process dies, if it does within the scenario's bound."""
    deadline = time.monotonic() + 3 * harness.WAIT
    while not dead(pid):
        if time.monotonic() > deadline:
            return
        time.sleep(0.005)
    times["shell"] = time.monotonic()


def ends_with_message(s, predictor, models, what, trigger):
    """Triggers the end, waits for the message and "done.", then for the program's end.

    `models` are the screens the end may start from; returns the seconds from
    "done." seen to the end, the time of the end and the index of the model seen.
    """
    frames = []
    for model in models:
        model.feed("\r" + MESSAGE)
        with_message = (predictor.frame(model), predictor.cursor_mask(model))
        model.feed("done.")
        frames.append((with_message, (predictor.frame(model), predictor.cursor_mask(model))))
    area = (0, 0, WIDTH, TEXT_HEIGHT)
    trigger()
    deadline = time.monotonic() + harness.WAIT
    seen_message = False
    shot = None
    captures, error = 0, None
    while True:
        if s.proc.poll() is not None:
            raise ScenarioFailure("%s: the program ended (status %d) before the window showed "
                                  "%s\"done.\" (%d pictures taken, the last error: %s)"
                                  % (what, s.proc.poll(), "" if seen_message else
                                     "the message and ", captures, error), shot, frames[0][1][0])
        try:
            shot = s.capture()
            captures += 1
        except ScenarioFailure as e:
            error = e.args[0]
            check(time.monotonic() < deadline, "%s: no picture of the window could be taken "
                  "within %.0f s while the program ran on: %s" % (what, harness.WAIT, error))
            continue  # the window went away: the check above reports the program's end
        matched = [i for i, (_, (done, mask)) in enumerate(frames)
                   if not harness.differences(shot, done, area, mask)]
        if matched:
            done_at = time.monotonic()
            break
        seen_message = seen_message or any(not harness.differences(shot, f, area, m)
                                           for (f, m), _ in frames)
        if time.monotonic() > deadline:
            done, mask = frames[0][1]
            diff = harness.differences(shot, done, area, mask)
            raise ScenarioFailure("%s: the sync message and \"done.\" did not appear\n%s" % (
                what, harness.describe_differences(diff, shot, done)), shot, done)
    s.ctx.last_shot = shot
    code = s.wait_exit(harness.WAIT)
    ended = time.monotonic()
    check(code == 0, "%s: expected the program to end with status 0 after \"done.\"; %s" % (
        what, "it is still running" if code is None else "status %s" % code), shot)
    check(0.5 <= ended - done_at <= 10, "%s: expected the program to end about a second after "
          "\"done.\"; it took %.2f s" % (what, ended - done_at), shot)
    return ended - done_at, ended, matched[0]


def above_the_message(expected):
    """A test of glyph rows: the message with "done.", a blank row above it (the
    cursor's) and the `expected` rows right above that."""
    def test(rows):
        lines = [glyph_line(r) for r in rows]
        if DONE not in lines:
            return False
        at = lines.index(DONE)
        return (at > len(expected) and lines[at - 1] == "" and
                lines[at - 1 - len(expected):at - 1] == expected)
    return test


def last_output(ctx, predictor):
    cases = [
        (["-e", "sh", "-c", "echo last words"], None, ["last words"]),
        (["-e", "no-such-program-anywhere"], None,
         ["Unable to execve", ": No such file or directory"]),
        # The shell's echo of a line typed at once, Return with it, and its end.
        (None, "exit", [PROMPT + "exit"]),
    ]
    for console in (False, True):
        for program, typed, expected in cases:
            what = "%s in the %s" % (" ".join(program) if program else "exit typed at once",
                                     "console emulation" if console else "built-in interpreter")
            args = ["dravilune.ini"] + (program or [])
            with ctx.session(ctx.shipped(console=console), config_arg=args) as s:
                if typed:
                    s.wait_glyphs(predictor, lambda rows: glyph_line(rows[0]) == PROMPT.strip(),
                                  "the prompt (%s)" % what)
                    s.type(typed)
                    s.key("Return")
                s.wait_glyphs(predictor, above_the_message(expected),
                              "%r above the sync message (%s)" % (expected, what))
                code = s.wait_exit()
                check(code == 0, "%s: the program ended with status %r" % (what, code))
            print("%s: %r above the sync message" % (what, expected))


def scenario(ctx):
    predictor = ctx.predictor()

    # the shell ends
    with ctx.session() as s:
        model = s.wait_prompt(predictor)
        shell = s.shell_pid()
        check(shell is not None, "the program has no shell process")
        times = {}
        watcher = threading.Thread(target=watch_death, args=(shell, times), daemon=True)
        watcher.start()
        s.type("exit")
        model.feed("exit")
        s.wait_text(predictor, model, "the echo of \"exit\"")
        # The shell may end before the program has read the echo of Return: the
        # program then ends at once, and the cursor is still on the command's row.
        echoed = predictor.model()
        echoed.feed(PROMPT + "exit\r\n")
        delay, ended, seen = ends_with_message(s, predictor, [echoed, model], "exit",
                                               lambda: s.key("Return"))
        watcher.join(5)
        check("shell" in times, "the shell did not end after \"exit\"")
        after_shell = ended - times["shell"]
        check(0.9 <= after_shell <= 20, "expected the program to end about a second after the "
              "shell; it took %.2f s" % after_shell)
        print("exit: ended %.2f s after the shell, %.2f s after \"done.\" was seen; the echo of "
              "Return was %sdrawn" % (after_shell, delay, "" if seen == 0 else "not "))

    # the window manager asks the window to close
    with ctx.session() as s:
        model = s.wait_prompt(predictor)
        shell = s.shell_pid()
        asked = []

        def close_request():
            asked.append(time.monotonic())
            s.send_wm_delete()

        delay, ended, _ = ends_with_message(s, predictor, [model], "WM_DELETE_WINDOW",
                                            close_request)
        asked = asked[0]
        check(0.9 <= ended - asked <= 20, "expected the program to end about a second after the "
              "close request; it took %.2f s" % (ended - asked))
        deadline = time.monotonic() + 10
        while not dead(shell):
            check(time.monotonic() < deadline, "the shell still runs 10 s after the program ended")
            time.sleep(0.05)
        print("WM_DELETE_WINDOW: ended %.2f s after the request, %.2f s after \"done.\" was seen"
              % (ended - asked, delay))

    last_output(ctx, predictor)


if __name__ == "__main__":
    harness.run("ending", scenario)
