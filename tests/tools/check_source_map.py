#!/usr/bin/env python3
"""The map of the sources (src/README.md) is true of src/.

Every file of src/ is named under the heading of its folder, and every name
under a heading is a file of that folder. The folders' headings stand in the
order of the layers, from the bottom up: a file includes only headers of its
own folder, of folders before it, and the settings (src/settings.h, which
every layer reads). The top folder (./) may include any, but the settings
include only folders below the lowest one that reads them.

Usage: check_source_map.py SOURCE_DIR
"""
import os
import re
import sys

HEADING = re.compile(r"^## (\S+)/ ")
NAME = re.compile(r"`([A-Za-z0-9_.]+\.(?:h|cpp|inc|md))`")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
EVERY_LAYER_READS = {"settings.h"}


def read_map(path):
    """The folders in the map's order, and the names under each."""
    order, names, folder = [], {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            heading = HEADING.match(line)
            if heading:
                folder = os.path.normpath(heading.group(1))
                if folder in names:
                    raise SystemExit(f"src/README.md: the folder {folder}/ has two headings")
                order.append(folder)
                names[folder] = set()
            elif folder is not None and line.startswith("- "):
                entry = line.split(" — ", 1)[0]
                names[folder].update(NAME.findall(entry))
    return order, names


def source_files(src):
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            yield os.path.normpath(os.path.relpath(root, src)), name


def main():
    src = os.path.join(sys.argv[1], "src")
    order, names = read_map(os.path.join(src, "README.md"))
    faults = []
    present = {}
    for folder, name in source_files(src):
        present.setdefault(folder, set()).add(name)
        if folder not in names:
            faults.append(f"src/{folder}/ has no heading in src/README.md")
        elif name not in names[folder]:
            faults.append(f"src/{os.path.join(folder, name)} is not named in src/README.md")
    for folder in order:
        for name in sorted(names[folder] - present.get(folder, set())):
            faults.append(f"src/README.md names {os.path.join(folder, name)}, which is no file")

    rank = {folder: i for i, folder in enumerate(order)}
    for folder, name in source_files(src):
        if folder == "." or folder not in rank or not name.endswith((".h", ".cpp")):
            continue
        with open(os.path.join(src, folder, name), encoding="utf-8") as f:
            text = f.read()
        for included in INCLUDE.findall(text):
            target = os.path.normpath(os.path.dirname(included)) if "/" in included else None
            if target is None:
                if included in EVERY_LAYER_READS:
                    continue
                if os.path.exists(os.path.join(src, included)):
                    faults.append(f"src/{folder}/{name} includes {included}, which only the top may")
                continue
            if target not in rank:
                continue
            if rank[target] > rank[folder]:
                faults.append(f"src/{folder}/{name} includes {included}: {target}/ is a layer above {folder}/")

    # The settings stand under every folder that reads them.
    readers = set()
    for folder, name in source_files(src):
        if folder != "." and folder in rank and name.endswith((".h", ".cpp")):
            with open(os.path.join(src, folder, name), encoding="utf-8") as f:
                if any(i in EVERY_LAYER_READS for i in INCLUDE.findall(f.read())):
                    readers.add(folder)
    for settings in sorted(EVERY_LAYER_READS):
        with open(os.path.join(src, settings), encoding="utf-8") as f:
            included = INCLUDE.findall(f.read())
        for header in included:
            target = os.path.normpath(os.path.dirname(header)) if "/" in header else None
            if target is None or target not in rank:
                continue
            above = sorted((r for r in readers if rank[r] <= rank[target]), key=rank.get)
            if above:
                faults.append(f"src/{settings} includes {header}, but {above[0]}/ reads "
                              f"{settings}: it may include only folders below its readers")

    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
