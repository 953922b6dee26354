#!/usr/bin/env python3
"""Packages for the handheld firmwares' own menus, from the stripped armhf and
arm64 programs of the bundles (packaging/make_bundles.sh), each a zip laid out
as it is unpacked at the root of the SD card (or of the firmware's roms
folder, for PortMaster):

  dravilune-portmaster.zip  ports/Dravilune.sh and ports/dravilune/: the port
                            for PortMaster (packaging/ports/Dravilune.sh), both
                            programs, port.json, README.md, gameinfo.xml,
                            screenshot.png and licenses/
  dravilune-minui.zip       Tools/tg5040/Dravilune.pak/launch.sh (MinUI, NextUI)
  dravilune-onion.zip       App/Dravilune/ with config.json, icon.png, launch.sh
                            and the armhf program alone (Onion on the Miyoo Mini)
  dravilune-muos.zip        MUOS/application/Dravilune/mux_launch.sh (muOS)
  dravilune-knulli.zip      roms/ports/Dravilune.sh and roms/ports/dravilune/
                            (Knulli, Batocera)

The four last share packaging/ports/launch.sh. Every package holds the shipped
dravilune.ini with scale=auto in [GENERAL] (a handheld's panel is 640x480 or
larger) and fullscreen=true (where a compositor holds the display the window
fills its output, and with the bundle's fonts the screen is the output's size)
and background.png. The programs are named dravilune.aarch64 and
dravilune.armhf; each launcher picks one.

PortMaster's screenshot (4:3, 640x480) is the one tests/system/launcher_test.py
takes of the emulated framebuffer at 640x480 (build-fb/port-screenshot.png, or
--screenshot); without it docs/screenshot.png doubled, which shows the same
kind of picture: the program at scale 2 doubles every pixel. The script says
which it took.

Usage: packaging/make_ports.py [--bundles DIR] [--screenshot PNG]
"""

import argparse
import json
import os
import re
import stat
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402  (its PNG reader and writer)

TITLE = "Dravilune"
NAME = "dravilune"
DESCRIPTION = ("A terminal for handhelds: a shell drawn in bitmap fonts, typed on from the pad "
               "with an on-screen keyboard or from a USB keyboard.")
# Every member's time, so that the same inputs give the same zip.
STAMP = (2026, 1, 1, 0, 0, 0)
MINUI_PLATFORM = "tg5040"

# The parts linked into the static programs and their licences, for licenses/.
PARTS = [
    ("dravilune", "Expat (MIT)", "LICENSE.dravilune"),
    ("the classic SDL 1.2 (Debian's libsdl1.2 source, patched)", "LGPL-2.1 or later",
     "LGPL-2.1"),
    ("SDL_image 1.2", "zlib", None),
    ("libpng 1.6", "libpng (PNG Reference Library License)", None),
    ("zlib", "zlib", None),
    ("libvterm (Debian's source, patched)", "MIT", None),
    ("the GNU C library", "LGPL-2.1 or later", "LGPL-2.1"),
    ("libstdc++ and libgcc", "GPL-3 with the GCC Runtime Library Exception", "GPL-3"),
    ("the bitmap fonts (X11 misc-fixed)", "public domain", None),
]


def version():
    with open(os.path.join(HERE, "changelog")) as f:
        found = re.match(r"\S+ \(([^)-]+)", f.readline())
    if not found:
        raise SystemExit("packaging/changelog names no version")
    return found.group(1)


def with_general(text, key, value):
    """The INI text with KEY=VALUE as the first line of [GENERAL], any other
    KEY there left out."""
    out, general = [], False
    for line in text.splitlines(keepends=True):
        if line.startswith("["):
            general = line.strip() == "[GENERAL]"
            out.append(line)
            if general:
                out.append("%s=%s\n" % (key, value))
            continue
        if general and re.match(r"%s\s*=" % re.escape(key), line):
            continue
        out.append(line)
    if not any(l.strip() == "[GENERAL]" for l in out):
        raise SystemExit("the configuration has no [GENERAL] section")
    return "".join(out)


# ---------------------------------------------------------------- pictures


def doubled(image):
    out = harness.Image(image.width * 2, image.height * 2)
    for y in range(out.height):
        row = image.data[(y // 2) * image.width * 3:(y // 2 + 1) * image.width * 3]
        out.data[y * out.width * 3:(y + 1) * out.width * 3] = bytes(
            b for x in range(image.width) for b in row[3 * x:3 * x + 3] * 2)
    return out


def png_bytes(image):
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        image.save_png(f.name)
        return f.read()


def screenshot(path):
    """The screenshot's PNG bytes and where it came from."""
    if path is None:
        taken = os.path.join(ROOT, "build-fb", "port-screenshot.png")
        path = taken if os.path.exists(taken) else None
    if path is not None:
        image = harness.read_png(path)
        source = path
    else:
        image = doubled(harness.read_png(os.path.join(ROOT, "docs", "screenshot.png")))
        source = "docs/screenshot.png, doubled"
    if image.width * 3 != image.height * 4 or image.width < 640:
        raise SystemExit("the screenshot %s is %dx%d, not 4:3 and at least 640x480" %
                         (source, image.width, image.height))
    return png_bytes(image), "%s (%dx%d)" % (source, image.width, image.height)


def colour(text):
    text = text.lstrip("#")
    return tuple(int(text[i:i + 2], 16) for i in (0, 2, 4))


def icon(size=80, samples=4):
    """packaging/dravilune.svg drawn at size x size: its rectangles (corners
    rounded by rx), circles and polylines (as strokes), each sample of a
    pixel taking the last shape over it; the pixel is their mean."""
    tree = ElementTree.parse(os.path.join(HERE, "dravilune.svg"))
    ns = "{http://www.w3.org/2000/svg}"
    root = tree.getroot()
    scale = float(root.get("width")) / size
    shapes = []

    def walk(node, fill):
        fill = node.get("fill", fill)
        tag = node.tag.replace(ns, "")
        f = lambda k: float(node.get(k, "0"))  # noqa: E731
        if tag == "rect":
            x, y, w, h, r = f("x"), f("y"), f("width"), f("height"), f("rx")

            def inside(px, py, x=x, y=y, w=w, h=h, r=r):
                if not (x <= px <= x + w and y <= py <= y + h):
                    return False
                cx = min(max(px, x + r), x + w - r)
                cy = min(max(py, y + r), y + h - r)
                return (px - cx) ** 2 + (py - cy) ** 2 <= r * r
            shapes.append((inside, colour(fill)))
        elif tag == "circle":
            cx, cy, r = f("cx"), f("cy"), f("r")
            shapes.append((lambda px, py, cx=cx, cy=cy, r=r: (px - cx) ** 2 + (py - cy) ** 2 <= r * r,
                           colour(fill)))
        elif tag == "polyline":
            points = [tuple(float(v) for v in p.split(",")) for p in node.get("points").split()]
            half = f("stroke-width") / 2

            def near(px, py, points=points, half=half):
                for (ax, ay), (bx, by) in zip(points, points[1:]):
                    dx, dy = bx - ax, by - ay
                    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
                    if (px - ax - t * dx) ** 2 + (py - ay - t * dy) ** 2 <= half * half:
                        return True
                return False
            shapes.append((near, colour(node.get("stroke"))))
        for child in node:
            walk(child, fill)

    walk(root, "#000000")
    background = (0, 0, 0)
    image = harness.Image(size, size)
    for y in range(size):
        for x in range(size):
            total = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    px = (x + (sx + 0.5) / samples) * scale
                    py = (y + (sy + 0.5) / samples) * scale
                    c = background
                    for inside, fill in shapes:
                        if inside(px, py):
                            c = fill
                    total = [t + v for t, v in zip(total, c)]
            image.put(x, y, [t // (samples * samples) for t in total])
    return png_bytes(image)


# ---------------------------------------------------------------- zips


def write_zip(path, members):
    """members: (name, bytes, executable); folders are added for each."""
    folders = set()
    for name, _, _ in members:
        parts = name.split("/")[:-1]
        for i in range(1, len(parts) + 1):
            folders.add("/".join(parts[:i]) + "/")
    with zipfile.ZipFile(path + ".new", "w", zipfile.ZIP_DEFLATED) as z:
        for folder in sorted(folders):
            info = zipfile.ZipInfo(folder, STAMP)
            info.external_attr = (stat.S_IFDIR | 0o755) << 16 | 0x10
            info.create_system = 3
            z.writestr(info, b"")
        for name, data, executable in sorted(members):
            info = zipfile.ZipInfo(name, STAMP)
            info.external_attr = (stat.S_IFREG | (0o755 if executable else 0o644)) << 16
            info.create_system = 3
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, data)
    os.replace(path + ".new", path)


def launcher(menu, where, folder=""):
    with open(os.path.join(HERE, "ports", "launch.sh")) as f:
        text = f.read()
    return text.replace("@MENU@", menu).replace("@WHERE@", where).replace(
        "@FOLDER@", folder).encode()


def port_json():
    return {
        "version": 4,
        "name": NAME + ".zip",
        "items": [TITLE + ".sh", NAME],
        "items_opt": [],
        "attr": {
            "title": TITLE,
            "porter": ["dravilune maintainers"],
            "desc": DESCRIPTION,
            "desc_md": None,
            "inst": "Ready to run: the programs are static, nothing else is needed. On a firmware "
                    "whose display server owns the screen (ROCKNIX, Batocera) it says so in log.txt "
                    "and ends.",
            "inst_md": None,
            "genres": ["other"],
            "image": {"screenshot": "screenshot.png"},
            "rtr": True,
            "exp": False,
            "runtime": None,
            "store": [],
            "availability": "full",
            "reqs": [],
            "arch": ["aarch64", "armhf"],
        },
    }


GAMEINFO = """<?xml version="1.0"?>
<gameList>
  <game>
    <path>./{title}.sh</path>
    <name>{title}</name>
    <desc>{desc}</desc>
    <developer>dravilune maintainers</developer>
    <publisher>dravilune maintainers</publisher>
    <genre>Other</genre>
    <image>./{name}/screenshot.png</image>
  </game>
</gameList>
"""

PORT_README = """# {title} {version}

{desc}

## Controls

The pad moves the on-screen keyboard's selection and types its keys; a USB
keyboard types directly. The keyboard's layout, the pad's buttons and the
colours are in `dravilune.ini` (see the program's README). With a pad whose
numbering the configuration does not describe, the program offers to learn it
at its start.

## Files

- `dravilune.aarch64`, `dravilune.armhf`: the program, statically linked (no
  libraries of the firmware's are used); `{title}.sh` picks the one for
  `DEVICE_ARCH`.
- `dravilune.ini`, `background.png`: the configuration and its picture. The
  program runs in this folder, so its screenshots land here too.
- `log.txt`: what the last start wrote.
- `dravilune-rotate90.ini` (or 180, 270): written on the first start where the
  firmware reports a turned panel, a copy of `dravilune.ini` with the turn
  that undoes it; edit that one there, or delete it to have it written again.
- `licenses/`: the licences of the program and of the libraries in it.

The program draws on the framebuffer (`/dev/fb0`) with SDL 1.2's framebuffer
driver. Where a display server owns the screen (ROCKNIX's sway, Batocera's
compositors) it says so in `log.txt` and ends.
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--bundles", default=os.path.join(ROOT, "build-bundles"))
    parser.add_argument("--screenshot", default=None)
    args = parser.parse_args()

    programs = {}
    for arch, bundle in (("aarch64", "dravilune-arm64"), ("armhf", "dravilune-armhf")):
        path = os.path.join(args.bundles, bundle, "dravilune")
        if not os.path.isfile(path):
            raise SystemExit("No %s (packaging/make_bundles.sh armhf arm64 makes it)" % path)
        with open(path, "rb") as f:
            programs[arch] = f.read()
    with open(os.path.join(ROOT, "data", "dravilune.ini")) as f:
        config = with_general(with_general(f.read(), "scale", "auto"), "fullscreen", "true").encode()
    with open(os.path.join(ROOT, "data", "background.png"), "rb") as f:
        picture = f.read()

    # The console's fonts and their licences, as the bundles carry them.
    fonts = []
    for sub in ("fonts", "licenses"):
        where = os.path.join(args.bundles, "dravilune-arm64", sub)
        for name in sorted(os.listdir(where)):
            with open(os.path.join(where, name), "rb") as f:
                fonts.append((sub + "/" + name, f.read()))

    def program_files(folder, arches=("aarch64", "armhf")):
        files = [(folder + "/dravilune." + a, programs[a], True) for a in arches]
        return files + [(folder + "/dravilune.ini", config, False),
                        (folder + "/background.png", picture, False)] + [
                            (folder + "/" + name, data, False) for name, data in fonts]

    ver = version()
    made = []

    # PortMaster
    shot, shot_source = screenshot(args.screenshot)
    with open(os.path.join(HERE, "ports", "Dravilune.sh"), "rb") as f:
        port_launcher = f.read()
    folder = "ports/" + NAME
    licences = [(folder + "/licenses/THIRD-PARTY.md", (
        "# What the programs are made of\n\n"
        "The programs `dravilune.aarch64` and `dravilune.armhf` are statically linked; "
        "they hold:\n\n" + "".join(
            "- %s: %s%s\n" % (part, licence, " (`%s`)" % text if text else "")
            for part, licence, text in PARTS) +
        "\nThe sources are Debian's source packages of those names, with the patches in "
        "the program's repository (`third_party/`).\n").encode(), False)]
    with open(os.path.join(HERE, "copyright"), "rb") as f:
        licences.append((folder + "/licenses/LICENSE.dravilune", f.read(), False))
    for text in sorted({t for _, _, t in PARTS if t and t != "LICENSE.dravilune"}):
        with open(os.path.join("/usr/share/common-licenses", text), "rb") as f:
            licences.append((folder + "/licenses/" + text, f.read(), False))
    members = [("ports/%s.sh" % TITLE, port_launcher, True)] + program_files(folder) + licences
    members += [
        (folder + "/port.json", (json.dumps(port_json(), indent=2) + "\n").encode(), False),
        (folder + "/README.md", PORT_README.format(title=TITLE, version=ver,
                                                   desc=DESCRIPTION).encode(), False),
        (folder + "/gameinfo.xml", GAMEINFO.format(title=TITLE, name=NAME,
                                                   desc=DESCRIPTION).encode(), False),
        (folder + "/screenshot.png", shot, False),
    ]
    made.append(("dravilune-portmaster.zip", members))

    # MinUI and NextUI: a tool of the platform's
    pak = "Tools/%s/%s.pak" % (MINUI_PLATFORM, TITLE)
    made.append(("dravilune-minui.zip", [(pak + "/launch.sh", launcher(
        "MinUI's or NextUI's Tools (Tools/<platform>/%s.pak/launch.sh)" % TITLE,
        "the .pak folder"), True)] + program_files(pak)))

    # Onion: an app of the Miyoo Mini's, armhf alone
    app = "App/" + TITLE
    onion_config = {"label": TITLE, "icon": "icon.png", "launch": "launch.sh",
                    "description": "A terminal with an on-screen keyboard"}
    made.append(("dravilune-onion.zip", [
        (app + "/config.json", (json.dumps(onion_config, indent=4) + "\n").encode(), False),
        (app + "/icon.png", icon(), False),
        (app + "/launch.sh", launcher("Onion's Apps (App/%s/, config.json's launch)" % TITLE,
                                      "the app's folder"), True),
    ] + program_files(app, ("armhf",))))

    # muOS: an application
    application = "MUOS/application/" + TITLE
    mux = launcher("muOS's Applications (MUOS/application/%s/mux_launch.sh)" % TITLE,
                   "the application's folder")
    mux = mux.replace(b"#!/bin/sh\n", b"#!/bin/sh\n# HELP: A terminal with an on-screen keyboard\n"
                      b"# ICON: terminal\n", 1)
    made.append(("dravilune-muos.zip", [(application + "/mux_launch.sh", mux, True)] +
                 program_files(application)))

    # Knulli and Batocera: a script of the ports system
    made.append(("dravilune-knulli.zip", [(
        "roms/ports/%s.sh" % TITLE,
        launcher("the ports system of Knulli or Batocera (roms/ports/%s.sh)" % TITLE,
                 "dravilune/ beside it", "/" + NAME), True)] + program_files("roms/ports/" + NAME)))

    for name, members in made:
        path = os.path.join(args.bundles, name)
        write_zip(path, members)
        print("%s (%d files, %d kB)" % (path, len(members), os.path.getsize(path) // 1024))
    print("PortMaster's screenshot: %s" % shot_source)
    return 0


if __name__ == "__main__":
    sys.exit(main())
