#!/usr/bin/env python3
"""Records what full-screen programs write to a terminal of the console's size
(21 rows of 53 columns, TERM=linux, UTF-8) while keys are sent to them: the
streams that compare_screens.sh replays through two builds of libvterm.

Usage (as root, for the private mount and process namespaces, with the
programs installed): third_party/libvterm/streams/record.py [NAME...]

Each program runs in a folder of its own mounted on /mnt (its home and its
working folder, so no path of the machine shows), htop in a process namespace
of its own (it lists itself alone). A step waits, then sends its keys."""
import os
import pty
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS, COLS = 21, 53

TEXT = "".join("Line %d of the notes: the quick brown fox jumps over the lazy dog.\n" % i
               for i in range(1, 121))

ESC = "\x1b"
SESSIONS = {
    # Editing: insertions, a deleted line, paging, a search, a split line.
    "vi": (["vi", "notes.txt"], [
        (0.8, "5Gdd"), (0.3, "OA new line, typed in.\x1b"), (0.3, "\x06\x06"), (0.3, "\x02"),
        (0.3, "/lazy\r"), (0.3, "nn"), (0.3, "3J"), (0.3, "50%"), (0.3, "G"), (0.3, "gg"),
        (0.3, ":set list\r"), (0.3, "\x04\x04"), (0.3, ":q!\r")]),
    # Meters, the process list, the help screen, the setup screen, a sort.
    "htop": (["unshare", "--pid", "--fork", "--mount-proc", "htop", "-d", "5"], [
        (1.5, ""), (0.8, "h"), (0.5, "q"), (0.5, ESC + "OQ"), (0.5, ESC + "[B" + ESC + "[B"),
        (0.5, ESC + ESC), (0.5, "P"), (0.5, "M"), (0.8, "t"), (0.5, "q")]),
    # Two panes, a shell's output in each, a window list, a copy-mode scroll.
    "tmux": (["tmux", "-f", "/dev/null", "-S", "/mnt/socket", "new-session"], [
        (1.0, "seq 1 60\r"), (0.5, "\x02\""), (0.6, "printf '\\033[1;31mred\\033[0m %s\\n' a b c\r"),
        (0.5, "\x02o"), (0.5, "ls -l /usr/share/doc | head -30\r"), (0.6, "\x02["),
        (0.4, ESC + "[5~"), (0.4, "q"), (0.4, "\x02c"), (0.5, "exit\r"), (0.5, "exit\r"),
        (0.5, "exit\r")]),
    # A menu, a check list, a gauge, a message box, in dialog's own colours.
    "dialog": (["sh", "-c",
                "dialog --menu 'Pick one' 15 40 6 a Apples b Pears c Plums d Figs e Limes f Kiwis g Dates;"
                "dialog --checklist 'Take' 12 40 4 x One on y Two off z Three on;"
                "for i in 0 20 40 60 80 100; do echo $i; sleep 0.2; done | dialog --gauge 'Going' 8 40 0;"
                "dialog --msgbox 'Done, all of it.' 7 30"], [
        (0.8, ESC + "[B" + ESC + "[B"), (0.3, "\r"), (0.5, " " + ESC + "[B "), (0.3, "\r"),
        (2.0, ""), (0.5, "\r")]),
    # Two panels, the menu, a file viewed, the help, the quit question.
    "mc": (["mc", "-u", "-X"], [
        (1.5, ""), (0.4, ESC + "[B"), (0.4, ESC + "[B"), (0.4, "\t"), (0.4, ESC + "[20~"),
        (0.5, ESC + "[C"), (0.4, ESC + "[C"), (0.5, ESC + ESC), (0.5, ESC + "[B"), (0.3, ESC + "[B"),
        (0.3, ESC + "[B"), (0.3, ESC + "[B"), (0.4, ESC + "[[C"), (0.8, ESC + "[6~"), (0.5, "q"),
        (0.5, ESC + "[[A"), (0.8, ESC + ESC), (0.5, ESC + "[21~"), (0.5, "\r")]),
    # The cursor movements, screen features and character sets screens.
    "vttest": (["vttest", "24x80.80"], [
        (0.8, "1\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"),
        (0.5, "2\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"),
        (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"), (0.5, "\r"),
        (0.5, "3\r"), (0.5, "8\r"), (0.5, "\r"), (0.5, "0\r"), (0.5, "0\r")]),
}


def ordinary_text():
    """Lines of ordinary text up to 79 characters, as cat shows a file."""
    words = ("the of and a to in is you that it he was for on are as with his they at be "
             "this have from or one had by word but not what all were we when your can said").split()
    lines, seed = [], 7
    for _ in range(400):
        seed = (seed * 1103515245 + 12345) % 2 ** 31
        length, line = seed % 80, ""
        while len(line) < length:
            seed = (seed * 1103515245 + 12345) % 2 ** 31
            line = (line + " " + words[seed % len(words)]).strip()
        lines.append(line[:length].rstrip())
    return "\r\n".join(lines) + "\r\n"


def features():
    """What the screen's faster paths meet besides plain text: combining and
    wide characters, the line-drawing set, insert mode, no autowrap, double
    width and height lines, scrolling regions and reverse index, protected
    cells and selective erase, repeat, the alternate screen, colours."""
    csi = ESC + "["
    out = [csi + "H" + csi + "2J", "plain " * 30, "\r\n"]
    out.append("cafe\u0301 nai\u0308ve e\u0301\u0302 \u4e2d\u6587 wide\u4e2d at the end" + "x" * 40 + "\r\n")
    out.append(ESC + "(0lqqk x x mqqj" + ESC + "(B back\r\n")
    out.append("insert here" + csi + "5D" + csi + "4hINS" + csi + "4l after\r\n")
    out.append(csi + "?7l" + "no wrap " * 12 + csi + "?7h\r\n")
    out.append(ESC + "#6double width line of text that is long enough\r\n" + ESC + "#3tall" + "\r\n" + ESC + "#4tall\r\n")
    out.append(csi + "5;12r" + csi + "12;1H" + "".join("region %d\r\n" % i for i in range(12)))
    out.append(csi + "5;1H" + ESC + "M" + ESC + "M" + "reversed in" + csi + "r")
    out.append(csi + "1;1H" + ESC + "M" + ESC + "M" + ESC + "M" + "top reversed")
    out.append(csi + "20;1H" + csi + "1\"q" + "guarded" + csi + "0\"q" + " free" + csi + "?2J")
    out.append(csi + "21;1H" + "ab" + csi + "5b" + "\r\n")
    out.append(csi + "1;31;44mred on blue" + csi + "7m reversed" + csi + "4;9m lined" + csi + "0m\r\n")
    out.append(csi + "38;5;208m" + "orange " * 5 + csi + "38;2;10;200;30m" + "green " * 5 + csi + "m\r\n")
    out.append(csi + "?1049h" + csi + "H" + "".join("alternate %d " % i + "y" * i + "\r\n" for i in range(40)))
    out.append(csi + "?1049l" + "".join("back %d\r\n" % i for i in range(30)))
    out.append(csi + "53G" + "edge" + csi + "1;53H" + "E" + "\r\n" + "last column" + csi + "21;53H" + "Z" + "Y")
    out.append("\u00e9\u00e8" + "\udce2\udc94" + "broken" + "\r\n" + ordinary_text()[:3000])
    return "".join(out)


SYNTHETIC = {"text": ordinary_text, "features": features}


def record(name, argv, steps, folder):
    with open(os.path.join(folder, "notes.txt"), "w") as f:
        f.write(TEXT)
    env = {"TERM": "linux", "LANG": "C.UTF-8", "HOME": "/mnt", "PATH": "/usr/bin:/bin:/usr/sbin:/sbin",
           "SHELL": "/bin/sh", "PS1": "$ "}
    os.environ.clear()
    os.environ.update(env)
    pid, fd = pty.fork()
    if pid == 0:
        os.execvp("unshare", ["unshare", "--mount", "sh", "-c",
                              'mount --bind "$0" /mnt && cd /mnt && exec "$@"', folder] + argv)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
    out = bytearray()
    deadline = time.monotonic() + 60

    def drain(seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < min(end, deadline):
            ready, _, _ = select.select([fd], [], [], max(0.0, end - time.monotonic()))
            if not ready:
                continue
            try:
                data = os.read(fd, 65536)
            except OSError:
                return False
            if not data:
                return False
            out.extend(data)
        return True

    for wait, keys in steps:
        if not drain(wait):
            break
        os.write(fd, keys.encode())
    while drain(1.0) and time.monotonic() < deadline:
        pass
    try:
        os.kill(pid, 9)
    except ProcessLookupError:
        pass
    os.waitpid(pid, 0)
    path = os.path.join(HERE, name + ".stream")
    with open(path, "wb") as f:
        f.write(out)
    print("%s: %d bytes" % (path, len(out)))


def main():
    names = sys.argv[1:] or list(SESSIONS) + list(SYNTHETIC)
    for name in names:
        if name in SYNTHETIC:
            path = os.path.join(HERE, name + ".stream")
            data = SYNTHETIC[name]().encode("utf-8", "surrogateescape")
            with open(path, "wb") as f:
                f.write(data)
            print("%s: %d bytes" % (path, len(data)))
            continue
        argv, steps = SESSIONS[name]
        if shutil.which(argv[0]) is None:
            sys.exit("%s is not installed" % argv[0])
        folder = tempfile.mkdtemp(prefix="record-")
        try:
            record(name, argv, steps, folder)
        finally:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
