#!/usr/bin/env python3
"""The zips for the firmwares' menus (packaging/make_ports.py), on this
machine: what each holds, PortMaster's metadata, and each launcher run by the
host's shells with the programs replaced by a stand-in that records how it
was started (its folder, arguments, HOME, SDL's variables, the configuration's
rotate lines) and ends with a status of the test's choosing.

PortMaster's launcher runs under bash and under sh against a stand-in control
folder found through $XDG_DATA_HOME (the first two places a port looks are
the firmware's own folders, which this machine has not): control.txt sets
`directory` to a roms folder of the test's, and get_controls,
pm_platform_helper (in mod_<CFW_NAME>.txt, left out in one case) and
pm_finish record their calls in one file with the program's. For each
DEVICE_ARCH and DISPLAY_ORIENTATION of the table the program of that
architecture must run in $GAMEDIR on the configuration the turn asks for,
after get_controls and pm_platform_helper and before pm_finish, HOME as it
was, with SDL_VIDEO_WAYLAND_WMCLASS (the window's app id under a compositor)
the program's file name, which the firmware's helper looks for; a turned panel's configuration must be dravilune.ini with the one
rotate line changed, written once and kept as the user left it;
dravilune.ini must stay as shipped.

The other launchers pick their program by `uname -m` (a stand-in on PATH).

Usage: tests/packaging/ports_test.py [BUNDLES]   (default: build-bundles)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "system"))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import fb_test  # noqa: E402  (check_program: a static ARM or AArch64 program)
import harness  # noqa: E402

# The console's fonts and their licences, as the bundles carry them.
FONT_FILES = ["fonts/Uni2-Terminus12x6.psf",
              "fonts/Uni2-Terminus16.psf",
              "fonts/Uni2-Terminus20x10.psf",
              "fonts/Uni2-Terminus24x12.psf",
              "fonts/Uni2-Terminus28x14.psf",
              "fonts/Uni2-Terminus32x16.psf",
              "fonts/Uni2-TerminusBold16.psf",
              "fonts/Uni2-TerminusBold20x10.psf",
              "fonts/Uni2-TerminusBold24x12.psf",
              "fonts/Uni2-TerminusBold28x14.psf",
              "fonts/Uni2-TerminusBold32x16.psf",
              "fonts/unifont.psf",
              "licenses/console-setup.copyright",
              "licenses/console-setup-fonts.copyright",
              "licenses/xfonts-unifont.copyright"]
PROGRAM_FILES = ["dravilune.aarch64", "dravilune.armhf", "dravilune.ini",
                 "background.png"] + FONT_FILES
CONTENTS = {
    "dravilune-portmaster.zip": ["ports/Dravilune.sh"] + [
        "ports/dravilune/" + f for f in PROGRAM_FILES + [
            "port.json", "README.md", "gameinfo.xml", "screenshot.png",
            "licenses/LICENSE.dravilune", "licenses/THIRD-PARTY.md", "licenses/LGPL-2.1",
            "licenses/GPL-3"]],
    "dravilune-minui.zip": ["Tools/tg5040/Dravilune.pak/" + f
                            for f in PROGRAM_FILES + ["launch.sh"]],
    "dravilune-onion.zip": ["App/Dravilune/" + f for f in [
        "dravilune.armhf", "dravilune.ini", "background.png", "config.json", "icon.png",
        "launch.sh"] + FONT_FILES],
    "dravilune-muos.zip": ["MUOS/application/Dravilune/" + f
                           for f in PROGRAM_FILES + ["mux_launch.sh"]],
    "dravilune-knulli.zip": ["roms/ports/Dravilune.sh"] + [
        "roms/ports/dravilune/" + f for f in PROGRAM_FILES],
}
EXECUTABLE = (".sh", ".aarch64", ".armhf")
ELF_MACHINE = {"dravilune.aarch64": 183, "dravilune.armhf": 40}

# The stand-in program: where and how it was started.
FAKE_PROGRAM = """#!/bin/sh
echo "program $(basename "$0")" >>"$CALLS"
{
    echo "folder $(pwd)"
    echo "args $*"
    echo "home $HOME"
    echo "sdl ${SDL_VIDEODRIVER:-(unset)} $SDL_FBDEV"
    grep '^rotate=' "$1"
} >"$STARTED"
echo "$SDL_VIDEO_WAYLAND_WMCLASS" >"$STARTED.app_id"
echo "the program's own line"
exit "${FAKE_STATUS:-0}"
"""

CONTROL_TXT = """echo "control.txt" >>"$CALLS"
directory="${TEST_ROMS#/}"
ESUDO=""
CUR_TTY=/dev/null
get_controls() { echo "get_controls" >>"$CALLS"; }
CFW_NAME="$TEST_CFW"
DEVICE_ARCH="$TEST_ARCH"
DISPLAY_WIDTH=640
DISPLAY_HEIGHT=480
DISPLAY_ORIENTATION="$TEST_ORIENTATION"
ANALOG_STICKS=2
pm_finish() { echo "pm_finish" >>"$CALLS"; }
"""
MOD_TXT = """pm_platform_helper() { echo "pm_platform_helper $1" >>"$CALLS"; }
"""

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED: " + what)
    return ok


def unzip(path, where):
    with zipfile.ZipFile(path) as z:
        for info in z.infolist():
            z.extract(info, where)
            mode = (info.external_attr >> 16) & 0o777
            if mode:
                os.chmod(os.path.join(where, info.filename), mode)


def check_contents(bundles):
    for name, wanted in CONTENTS.items():
        with zipfile.ZipFile(os.path.join(bundles, name)) as z:
            files = sorted(i.filename for i in z.infolist() if not i.is_dir())
            check(files == sorted(wanted), "%s holds %s, not %s" % (name, files, sorted(wanted)))
            for info in z.infolist():
                if info.is_dir():
                    continue
                mode = (info.external_attr >> 16) & 0o777
                want = 0o755 if info.filename.endswith(EXECUTABLE) else 0o644
                check(mode == want, "%s: %s has mode %o, not %o" %
                      (name, info.filename, mode, want))
                base = os.path.basename(info.filename)
                if base in ELF_MACHINE:
                    data = z.read(info)
                    with tempfile.NamedTemporaryFile() as f:
                        f.write(data)
                        f.flush()
                        try:
                            fb_test.check_program(f.name)
                            static = True
                        except fb_test.Failure:
                            static = False
                    check(static and int.from_bytes(data[18:20], "little") == ELF_MACHINE[base],
                          "%s: %s is not a static program of its architecture" % (name, base))


def check_metadata(where):
    folder = os.path.join(where, "ports", "dravilune")
    with open(os.path.join(folder, "port.json")) as f:
        port = json.load(f)
    attr = port.get("attr", {})
    check(port.get("name") == "dravilune.zip", "port.json's name is %r" % port.get("name"))
    check(sorted(port.get("items", [])) == ["Dravilune.sh", "dravilune"] and
          all(os.path.exists(os.path.join(where, "ports", i)) for i in port["items"]),
          "port.json's items %r are not the port's launcher and folder" % port.get("items"))
    check(sorted(attr.get("arch", [])) == ["aarch64", "armhf"],
          "port.json names the architectures %r, not aarch64 and armhf" % attr.get("arch"))
    missing = [k for k in ("title", "porter", "desc", "inst", "genres", "image", "rtr",
                           "runtime", "reqs", "arch") if k not in attr]
    check(not missing, "port.json's attr lacks %s" % missing)
    check("min_glibc" not in attr, "port.json names a min_glibc for static programs")
    check(isinstance(port.get("items_opt"), list), "port.json's items_opt is not a list")
    shot = harness.read_png(os.path.join(folder, attr.get("image", {}).get("screenshot", "-")))
    check(shot.width * 3 == shot.height * 4 and shot.width >= 640,
          "the screenshot is %dx%d, not 4:3 of at least 640x480" % (shot.width, shot.height))
    game = ElementTree.parse(os.path.join(folder, "gameinfo.xml")).getroot().find("game")
    check(game is not None and game.findtext("path") == "./Dravilune.sh",
          "gameinfo.xml does not name ./Dravilune.sh")


def check_onion(where):
    app = os.path.join(where, "App", "Dravilune")
    with open(os.path.join(app, "config.json")) as f:
        config = json.load(f)
    check(sorted(config) == ["description", "icon", "label", "launch"],
          "Onion's config.json has the keys %s" % sorted(config))
    for key in ("icon", "launch"):
        check(os.path.isfile(os.path.join(app, config.get(key, "-"))),
              "Onion's config.json names a missing %s %r" % (key, config.get(key)))


def fake_programs(folder):
    for name in ("dravilune.aarch64", "dravilune.armhf"):
        path = os.path.join(folder, name)
        if os.path.exists(path):
            with open(path, "w") as f:
                f.write(FAKE_PROGRAM)


def run(cmd, env, cwd="/"):
    full = {"PATH": os.environ["PATH"], "HOME": env.pop("HOME", "/home/someone")}
    full.update(env)
    return subprocess.run(cmd, cwd=cwd, env=full, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=30)


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except FileNotFoundError:
        return None


# (DEVICE_ARCH, DISPLAY_ORIENTATION, CFW_NAME with a mod file?, the program's
#  status, the program run or None, the configuration, its rotate lines)
PORTMASTER_CASES = [
    ("aarch64", "0", True, 0, "dravilune.aarch64", "dravilune.ini", ["rotate=auto"]),
    ("armhf", "", True, 0, "dravilune.armhf", "dravilune.ini", ["rotate=auto"]),
    ("armv7l", "1", True, 0, "dravilune.armhf", "dravilune-rotate270.ini", ["rotate=270"]),
    ("aarch64", "3", False, 3, "dravilune.aarch64", "dravilune-rotate90.ini", ["rotate=90"]),
    ("x86_64", "0", True, 0, None, None, None),
]


def check_portmaster(bundles, shell):
    for arch, turn, with_mod, status, program, config, rotate in PORTMASTER_CASES:
        what = "PortMaster under %s, DEVICE_ARCH=%s DISPLAY_ORIENTATION=%r%s" % (
            shell, arch, turn, "" if with_mod else " without a mod file")
        with tempfile.TemporaryDirectory(prefix="ports-test-") as tmp:
            roms = os.path.join(tmp, "roms")
            unzip(os.path.join(bundles, "dravilune-portmaster.zip"), roms)
            gamedir = os.path.join(roms, "ports", "dravilune")
            fake_programs(gamedir)
            control = os.path.join(tmp, "xdg", "PortMaster")
            os.makedirs(control)
            with open(os.path.join(control, "control.txt"), "w") as f:
                f.write(CONTROL_TXT)
            with open(os.path.join(control, "mod_WithMod.txt"), "w") as f:
                f.write(MOD_TXT)
            calls, started = os.path.join(tmp, "calls"), os.path.join(tmp, "started")
            shipped = read(os.path.join(gamedir, "dravilune.ini"))
            env = {"XDG_DATA_HOME": os.path.join(tmp, "xdg"), "TEST_ROMS": roms,
                   "TEST_CFW": "WithMod" if with_mod else "Other", "TEST_ARCH": arch,
                   "TEST_ORIENTATION": turn, "CALLS": calls, "STARTED": started,
                   "FAKE_STATUS": str(status), "HOME": os.path.join(tmp, "home")}
            result = run([shell, os.path.join(roms, "ports", "Dravilune.sh")], dict(env))
            log = read(os.path.join(gamedir, "log.txt")) or ""
            order = (read(calls) or "").split("\n")[:-1]
            if program is None:
                check(result.returncode == 1 and "No program for DEVICE_ARCH=x86_64" in log and
                      order == ["control.txt", "get_controls", "pm_finish"],
                      "%s: status %d, calls %s, log:\n%s" % (what, result.returncode, order, log))
                continue
            helper = ["pm_platform_helper %s/%s" % (gamedir, program)] if with_mod else []
            want = ["control.txt", "get_controls"] + helper + ["program " + program, "pm_finish"]
            check(order == want, "%s: the calls were %s, not %s" % (what, order, want))
            check(result.returncode == status, "%s: status %d, not the program's %d" %
                  (what, result.returncode, status))
            seen = (read(started) or "").split("\n")[:-1]
            want = ["folder " + gamedir, "args " + config, "home " + env["HOME"],
                    "sdl (unset) /dev/fb0"] + rotate
            check(seen == want, "%s: the program was started with\n  %s\nnot\n  %s" %
                  (what, "\n  ".join(seen), "\n  ".join(want)))
            app_id = (read(started + ".app_id") or "").strip()
            check(app_id == program, "%s: the window's app id (SDL_VIDEO_WAYLAND_WMCLASS) is %r, "
                  "not the program's file name %s, which the firmware's helper looks for" %
                  (what, app_id, program))
            check("the program's own line" in log and "status %d" % status in log,
                  "%s: log.txt lacks the program's output or status:\n%s" % (what, log))
            check(read(os.path.join(gamedir, "dravilune.ini")) == shipped,
                  "%s: dravilune.ini was changed" % what)
            if config == "dravilune.ini":
                continue
            turned = read(os.path.join(gamedir, config))
            lines = [l for l in shipped.splitlines() if l != "rotate=auto"]
            lines.insert(lines.index("[GENERAL]") + 1, rotate[0])
            check(turned.splitlines() == lines, "%s: %s is not dravilune.ini with %s first in "
                  "[GENERAL] in place of rotate=auto" % (what, config, rotate[0]))
            # Written once: the user's change stays at the next start.
            edited = turned.replace("[GENERAL]\n", "[GENERAL]\n; the user's\n", 1)
            with open(os.path.join(gamedir, config), "w") as f:
                f.write(edited)
            os.unlink(started)
            run([shell, os.path.join(roms, "ports", "Dravilune.sh")], dict(env))
            check(read(os.path.join(gamedir, config)) == edited and
                  (read(started) or "").split("\n")[1:2] == ["args " + config],
                  "%s: the second start did not keep %s as the user left it" % (what, config))


# (zip, its launcher, uname -m, the program run or None)
OTHER_CASES = [
    ("dravilune-minui.zip", "Tools/tg5040/Dravilune.pak/launch.sh", "aarch64",
     "dravilune.aarch64"),
    ("dravilune-minui.zip", "Tools/tg5040/Dravilune.pak/launch.sh", "armv7l", "dravilune.armhf"),
    ("dravilune-onion.zip", "App/Dravilune/launch.sh", "armv7l", "dravilune.armhf"),
    ("dravilune-onion.zip", "App/Dravilune/launch.sh", "aarch64", None),
    ("dravilune-muos.zip", "MUOS/application/Dravilune/mux_launch.sh", "aarch64",
     "dravilune.aarch64"),
    ("dravilune-knulli.zip", "roms/ports/Dravilune.sh", "aarch64", "dravilune.aarch64"),
    ("dravilune-knulli.zip", "roms/ports/Dravilune.sh", "x86_64", None),
]


def check_others(bundles):
    for name, script, machine, program in OTHER_CASES:
        what = "%s's %s on %s" % (name, script, machine)
        with tempfile.TemporaryDirectory(prefix="ports-test-") as tmp:
            card = os.path.join(tmp, "card")
            unzip(os.path.join(bundles, name), card)
            folder = os.path.dirname(os.path.join(card, script))
            if script.startswith("roms/ports/"):
                folder = os.path.join(folder, "dravilune")
            fake_programs(folder)
            tools = os.path.join(tmp, "bin")
            os.makedirs(tools)
            with open(os.path.join(tools, "uname"), "w") as f:
                f.write("#!/bin/sh\necho %s\n" % machine)
            os.chmod(os.path.join(tools, "uname"), 0o755)
            started = os.path.join(tmp, "started")
            env = {"PATH": tools + ":" + os.environ["PATH"], "CALLS": os.path.join(tmp, "calls"),
                   "STARTED": started, "FAKE_STATUS": "3", "HOME": "/home/someone"}
            result = subprocess.run([os.path.join(card, script)], cwd="/", env=env,
                                    stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=30)
            log = read(os.path.join(folder, "log.txt")) or ""
            if program is None:
                check(result.returncode == 1 and "No program for this processor" in log and
                      read(started) is None,
                      "%s: status %d, log:\n%s" % (what, result.returncode, log))
                continue
            seen = (read(started) or "").split("\n")[:-1]
            want = ["folder " + folder, "args dravilune.ini", "home /home/someone",
                    "sdl (unset) /dev/fb0", "rotate=auto"]
            check(seen == want and read(env["CALLS"]) == "program %s\n" % program,
                  "%s: %s was started with\n  %s\nnot\n  %s" %
                  (what, read(env["CALLS"]), "\n  ".join(seen), "\n  ".join(want)))
            check(result.returncode == 3, "%s: status %d, not the program's 3" %
                  (what, result.returncode))
            check("the program's own line" in log, "%s: log.txt lacks the program's output:\n%s"
                  % (what, log))


def main():
    bundles = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build-bundles")
    for name in CONTENTS:
        if not os.path.isfile(os.path.join(bundles, name)):
            print("No %s in %s (packaging/make_bundles.sh makes it)" % (name, bundles))
            return 1
    check_contents(bundles)
    with tempfile.TemporaryDirectory(prefix="ports-test-") as tmp:
        unzip(os.path.join(bundles, "dravilune-portmaster.zip"), tmp)
        check_metadata(tmp)
        unzip(os.path.join(bundles, "dravilune-onion.zip"), tmp)
        check_onion(tmp)
    for shell in ("bash", "sh"):
        check_portmaster(bundles, shell)
    check_others(bundles)
    if failures:
        print("%d checks of the firmwares' zips failed" % len(failures))
        return 1
    print("The firmwares' zips checked: %d PortMaster starts under bash and sh, %d others" %
          (2 * len(PORTMASTER_CASES), len(OTHER_CASES)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
