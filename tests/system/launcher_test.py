#!/usr/bin/env python3
"""The zips for the firmwares' menus (packaging/make_ports.py), each started
as its firmware starts it, in one boot of the emulated ARM system of
fb_test.py (armhf, a 640x480 display).

Each zip is unpacked where its firmware unpacks it: PortMaster's at /roms (an
ArkOS-like layout: ports/Dravilune.sh beside ports/dravilune/), MinUI's and
Onion's at /mnt/SDCARD, muOS's at /mnt/mmc, Knulli's at /userdata. /init
stands in for each menu in turn and starts its launcher as the menu does, with
the home folder the firmware sets:

  PortMaster  /roms/ports/Dravilune.sh by its path, from /, run by the
              #!/bin/bash line (bash stands in as busybox's sh). PortMaster's
              control folder is a stand-in: /opt/tools/PortMaster, the second
              place a port looks, holds control.txt (directory, ESUDO,
              CUR_TTY, get_controls, device_info.txt and funcs.txt sourced),
              device_info.txt (CFW_NAME, DEVICE_ARCH from uname -m as
              PortMaster's does, DISPLAY_WIDTH/HEIGHT, DISPLAY_ORIENTATION 0,
              ANALOG_STICKS), mod_Standin.txt (pm_platform_helper) and
              funcs.txt (pm_finish); each records that it was called, and the
              helpers whether the program runs then and whether it has run
              (its pty's slave in log.txt). The third and fourth
              places ($XDG_DATA_HOME/PortMaster, /roms/ports/PortMaster) hold
              control files that record their being taken instead.
  MinUI       Tools/tg5040/Dravilune.pak/launch.sh by its path from the card,
              HOME the platform's userdata folder.
  Onion       config.json's "launch" run in the app's folder.
  muOS        MUOS/application/Dravilune/mux_launch.sh by its path.
  Knulli      roms/ports/Dravilune.sh by its path, HOME /userdata/system.

For each, the program's prompt in its own folder must show on the display
(read in the zips' own Terminus 8x16, which font=auto picks at 640x480),
`exit` typed on the emulated keyboard must end the launcher with status 0,
and log.txt in that folder must hold what the program wrote (its pty's
slave). For PortMaster the calls must be, in this order: control.txt from
the second place, get_controls, pm_platform_helper with the program's path
before the program has run, pm_finish once it has run and ended; and log.txt
must say which program for which DEVICE_ARCH and the status.

With --screenshot PNG the display at PortMaster's prompt is written there: the
port's screenshot (packaging/make_ports.py takes build-fb/port-screenshot.png).

Usage: launcher_test.py [--bundles DIR] [--work DIR] [--screenshot PNG] [--keep]
"""

import argparse
import gzip
import os
import re
import shutil
import stat
import sys
import tempfile
import time
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, HERE)
import fb_test  # noqa: E402
from fb_test import Failure  # noqa: E402

WIDTH, HEIGHT = 640, 480
CALLS = "/tmp/standin-calls"

# (name, zip, where it is unpacked, the program's folder, how /init starts it)
LAUNCHERS = [
    ("PortMaster", "dravilune-portmaster.zip", "/roms", "/roms/ports/dravilune",
     "cd / && HOME=/home/ark XDG_DATA_HOME=/home/ark/.local/share /roms/ports/Dravilune.sh"),
    ("MinUI", "dravilune-minui.zip", "/mnt/SDCARD", "/mnt/SDCARD/Tools/tg5040/Dravilune.pak",
     "cd /mnt/SDCARD && SDCARD_PATH=/mnt/SDCARD HOME=/mnt/SDCARD/.userdata/tg5040 "
     "/mnt/SDCARD/Tools/tg5040/Dravilune.pak/launch.sh"),
    ("Onion", "dravilune-onion.zip", "/mnt/SDCARD", "/mnt/SDCARD/App/Dravilune",
     "cd /mnt/SDCARD/App/Dravilune && HOME=/mnt/SDCARD "
     "./\"$(sed -n 's/.*\"launch\": *\"\\([^\"]*\\)\".*/\\1/p' config.json)\""),
    ("muOS", "dravilune-muos.zip", "/mnt/mmc", "/mnt/mmc/MUOS/application/Dravilune",
     "cd / && HOME=/root /mnt/mmc/MUOS/application/Dravilune/mux_launch.sh"),
    ("Knulli", "dravilune-knulli.zip", "/userdata", "/userdata/roms/ports/dravilune",
     "cd /userdata && HOME=/userdata/system /userdata/roms/ports/Dravilune.sh"),
]

# PortMaster's side, as a port sees it.
CONTROL_TXT = """# A stand-in of PortMaster's control.txt: what a port takes from it.
echo "control.txt $controlfolder" >>@CALLS@
directory=roms
ESUDO=""
ESUDOKILL="-1"
CUR_TTY=/dev/null
get_controls() {
    echo "get_controls" >>@CALLS@
    ANALOGSTICKS=2
    LOWRES=N
    sdl_controllerconfig=""
}
. "$controlfolder/device_info.txt"
. "$controlfolder/funcs.txt"
"""
DEVICE_INFO_TXT = """CFW_NAME=Standin
CFW_VERSION=1
DEVICE_NAME=Emulated
DEVICE_CPU=cortex-a15
DEVICE_ARCH=$(uname -m)
DISPLAY_WIDTH=640
DISPLAY_HEIGHT=480
DISPLAY_ORIENTATION=0
ANALOG_STICKS=2
"""
# Whether the program runs now, and whether it has run: its pty's slave in log.txt.
RUNNING = ('running=$(pidof dravilune.armhf dravilune.aarch64 >/dev/null && echo yes || echo no) '
           'ran=$(grep -q /dev/pts/ "$GAMEDIR/log.txt" 2>/dev/null && echo yes || echo no)')
MOD_TXT = """pm_platform_helper() {
    echo "pm_platform_helper $1 %s" >>@CALLS@
}
""" % RUNNING
FUNCS_TXT = """pm_finish() {
    echo "pm_finish %s" >>@CALLS@
}
""" % RUNNING
DECOY_TXT = """echo "control.txt taken from $controlfolder" >>@CALLS@
"""

RUN_ALL = r"""
mkdir -p /home/ark /mnt/SDCARD/.userdata/tg5040 /userdata/system /root
echo "launchertest: up"
@RUNS@
echo "launchertest: done"
sync
poweroff -f
"""

RUN_ONE = r"""echo "launchertest: starting @NAME@"
(@START@) </dev/tty1 >/dev/console 2>&1
echo "launchertest: @NAME@ status $?"
sed 's/^/launchertest: @NAME@ log: /' "@FOLDER@/log.txt" 2>/dev/null
[ -f @CALLS@ ] && sed 's/^/launchertest: @NAME@ call: /' @CALLS@ && rm -f @CALLS@
echo "launchertest: @NAME@ end"
"""

WAIT_PROMPT = 40
WAIT_STATUS = 30


def unpacked(zip_path, where):
    """The zip's members as initramfs entries under `where`, modes kept."""
    entries = []
    with zipfile.ZipFile(zip_path) as z:
        for info in z.infolist():
            path = where + "/" + info.filename.rstrip("/")
            mode = info.external_attr >> 16
            if info.is_dir():
                entries.append((path, stat.S_IFDIR | 0o755, b"", (0, 0)))
            else:
                entries.append((path, stat.S_IFREG | (mode & 0o777 or 0o644), z.read(info),
                                (0, 0)))
    return entries


def folders_of(entries):
    """The folders above the entries that are not among them, each once."""
    have = {e[0] for e in entries}
    out = []
    for path, _, _, _ in entries:
        parts = path.strip("/").split("/")[:-1]
        for i in range(1, len(parts) + 1):
            p = "/" + "/".join(parts[:i])
            if p not in have:
                have.add(p)
                out.append(fb_test.directory(p))
    return out


def standin(text):
    return text.replace("@CALLS@", CALLS).encode()


def make_initramfs(args, path):
    runs = "".join(RUN_ONE.replace("@NAME@", name).replace("@START@", start)
                   .replace("@FOLDER@", folder).replace("@CALLS@", CALLS)
                   for name, _, _, folder, start in LAUNCHERS)
    init = fb_test.SYSTEM_UP.replace("@TAG@", "launchertest").replace(
        "@MODULES@", " ".join(fb_test.MODULES)) + RUN_ALL.replace("@RUNS@", runs)
    entries = fb_test.system_entries(args, "armhf", init)
    # bash, which PortMaster's launchers name, stands in as busybox's sh.
    entries.append(fb_test.regular("/bin/bash", b'#!/bin/sh\nexec /bin/sh "$@"\n', 0o755))
    files = []
    control = "/opt/tools/PortMaster"
    files += [fb_test.regular(control + "/control.txt", standin(CONTROL_TXT)),
              fb_test.regular(control + "/device_info.txt", standin(DEVICE_INFO_TXT)),
              fb_test.regular(control + "/mod_Standin.txt", standin(MOD_TXT)),
              fb_test.regular(control + "/funcs.txt", standin(FUNCS_TXT))]
    for decoy in ("/home/ark/.local/share/PortMaster", "/roms/ports/PortMaster"):
        files.append(fb_test.regular(decoy + "/control.txt", standin(DECOY_TXT)))
    for _, name, where, _, _ in LAUNCHERS:
        files += unpacked(os.path.join(args.bundles, name), where)
    # The folders above the files, and each path once (two zips are unpacked
    # in one place; the system's folders are there already).
    entries += folders_of(entries + files) + files
    seen, unique = set(), []
    for e in entries:
        if e[0] not in seen:
            seen.add(e[0])
            unique.append(e)
    with open(path, "wb") as f:
        f.write(gzip.compress(fb_test.cpio_newc(unique), 6))


def port_font(args, work):
    """The font the packages' configuration (font=auto) draws in at 640x480,
    Terminus 8x16 from their fonts/, to read the display's text with."""
    with zipfile.ZipFile(os.path.join(args.bundles, "dravilune-portmaster.zip")) as z:
        data = z.read("ports/dravilune/fonts/Uni2-Terminus16.psf")
    path = os.path.join(work, "Uni2-Terminus16.psf")
    with open(path, "wb") as f:
        f.write(data)
    return fb_test.read_psf(path)


def lines_of(serial, name, kind):
    prefix = "launchertest: %s %s: " % (name, kind)
    return [l[len(prefix):].rstrip("\r") for l in serial.splitlines() if l.startswith(prefix)]


def check_portmaster(serial, folder):
    calls = lines_of(serial, "PortMaster", "call")
    program = folder + "/dravilune.armhf"
    wanted = ["control.txt /opt/tools/PortMaster", "get_controls",
              "pm_platform_helper %s running=no ran=no" % program, "pm_finish running=no ran=yes"]
    if calls != wanted:
        raise Failure("PortMaster's stand-ins were called as\n  %s\nnot\n  %s" %
                      ("\n  ".join(calls), "\n  ".join(wanted)))
    log = lines_of(serial, "PortMaster", "log")
    started = "Starting %s dravilune.ini (DEVICE_ARCH=armv7l, CFW_NAME=Standin)" % program
    for line in (started, "The program ended with status 0"):
        if line not in log:
            raise Failure("PortMaster's log.txt lacks %r; it holds:\n%s" % (line, "\n".join(log)))


def wait_rows(machine, font, work, name, wanted, after_ls=False):
    """Screen dumps until the display's text has a row starting with each of
    `wanted` (with after_ls, the prompt below the listing); the last dump."""
    deadline = time.monotonic() + WAIT_PROMPT
    while True:
        seen = machine.screendump()
        rows = (fb_test.psf_text(seen, font)
                if (seen.width, seen.height) == (WIDTH, HEIGHT) else [])
        if after_ls:
            rows = rows[next((i for i, r in enumerate(rows) if "dravilune.armhf" in r), len(rows)):]
        if all(any(r.startswith(w) or (w.startswith("dravilune") and w in r) for r in rows)
               for w in wanted):
            return seen
        if time.monotonic() > deadline or machine.proc.poll() is not None:
            seen.save_png(os.path.join(work, name + "-seen.png"))
            raise Failure("%s: %r not on the display within %d s; it reads:\n%s\n"
                          "serial console:\n%s" % (name, wanted, WAIT_PROMPT, "\n".join(rows),
                                                   machine.serial_tail()))
        time.sleep(0.2)


def run(args):
    work = tempfile.mkdtemp(prefix="launchers-", dir=args.artifacts)
    initrd = os.path.join(work, "initrd.gz")
    make_initramfs(args, initrd)
    font = port_font(args, work)
    print("launchers: initramfs of %d kB" % (os.path.getsize(initrd) // 1024))
    machine = fb_test.Machine(args, initrd, work, WIDTH, HEIGHT)
    try:
        machine.wait_serial("launchertest: up", "boot", fb_test.BOOT_WAIT)
        print("launchers: booted at %.1f s" % machine.elapsed())
        for name, _, _, folder, _ in LAUNCHERS:
            started = machine.elapsed()
            machine.wait_serial("launchertest: starting " + name, name + "'s start", WAIT_STATUS)
            prompt = folder + " #"
            wait_rows(machine, font, work, name, [prompt])
            if name == "PortMaster":
                # The port's screenshot shows its folder listed.
                machine.type(fb_test.key_strokes("ls\r"))
                wait_rows(machine, font, work, name, ["dravilune.armhf"])
                seen = wait_rows(machine, font, work, name, [prompt], after_ls=True)
                if args.screenshot:
                    seen.save_png(args.screenshot)
            machine.type(fb_test.key_strokes("exit\r"))
            serial = machine.wait_serial("launchertest: %s end" % name, name + "'s end",
                                         WAIT_STATUS)
            status = re.search(r"launchertest: %s status (\d+)" % name, serial).group(1)
            if status != "0":
                raise Failure("%s's launcher ended with status %s:\n%s" %
                              (name, status, machine.serial_tail()))
            log = lines_of(serial, name, "log")
            if not any(re.search(r"/dev/pts/\d+", l) for l in log):
                raise Failure("%s's log.txt does not hold the program's pty slave; it holds:\n%s"
                              % (name, "\n".join(log) or "(nothing)"))
            if name == "PortMaster":
                check_portmaster(serial, folder)
            elif lines_of(serial, name, "call"):
                raise Failure("%s took PortMaster's stand-ins:\n%s" %
                              (name, "\n".join(lines_of(serial, name, "call"))))
            print("launchers: %s: the prompt in %s, status 0 after exit, log.txt written (%.1f s)"
                  % (name, folder, machine.elapsed() - started))
        machine.wait_serial("launchertest: done", "the end of the runs", WAIT_STATUS)
        machine.wait_off(fb_test.POWEROFF_WAIT)
        print("launchers: powered off at %.1f s" % machine.elapsed())
    finally:
        machine.close()
    return work


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bundles", default=os.path.join(ROOT, "build-bundles"))
    parser.add_argument("--work", default=os.path.join(ROOT, "build-fb"))
    parser.add_argument("--screenshot", default=None,
                        help="write the display at PortMaster's prompt there (PNG)")
    parser.add_argument("--keep", action="store_true", help="keep a passed run's files")
    args = parser.parse_args()
    args.source_dir = ROOT
    args.artifacts = os.path.join(args.work, "runs")
    os.makedirs(args.artifacts, exist_ok=True)
    started = time.monotonic()
    try:
        for _, name, _, _, _ in LAUNCHERS:
            if not os.path.isfile(os.path.join(args.bundles, name)):
                raise Failure("no %s in %s (packaging/make_bundles.sh makes it)" %
                              (name, args.bundles))
        armhf = os.path.join(args.bundles, "dravilune-armhf", "dravilune")
        args.system = fb_test.check_program(armhf)
        fetched = fb_test.subprocess.run([os.path.join(HERE, "fetch.sh"), args.work, "armhf"],
                                         timeout=1800)
        if fetched.returncode != 0:
            raise Failure("the kernel and busybox packages could not be had (see above)")
        work = run(args)
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
    except Failure as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        return 1
    print("launchers: passed in %.1f s" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
