#!/usr/bin/env python3
"""The Debian packages, built by packaging/make_debs.sh and tried one by one.

For each architecture: the package's name, fields and files; a Depends that
names a package for every library the program needs; lintian without errors;
and the program unpacked with dpkg -x, started on the shipped configuration
with SDL's dummy driver (natively, or under qemu for ARM, every library loaded
from the unpacked packages of the ARM tests' sysroot, the loader and the C and
C++ libraries included) until the shell waits at its prompt, then ended by the
shell's end with status 0.

On the build machine's own architecture, apt also says which SDL 1.2 an
install brings on a machine that has neither (a simulation on an empty
package status): sdl12-compat's, not the classic library. When run as root, the package is also
installed (apt-get install ./x.deb, which fetches what it depends on): plain
`dravilune` started under Xvfb in an empty folder with a fresh home copies the
shipped configuration, runs in the user's folder at scale 2 and shows the
prompt; a second start keeps the user's edited copy; `man dravilune` renders
without a warning. A package that was not installed before is removed again.

    tests/packaging/install_test.py [ARCH...]     (default: the machine's, armel, arm64)
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import harness  # noqa: E402

OUT = os.path.join(ROOT, "build-deb")
PROMPT_WAIT = 60.0  # seconds for the shell's prompt, under emulation included
END_WAIT = 15.0  # seconds for the exit sequence once the shell has ended

NATIVE = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True,
                        check=True).stdout.strip()


def sysroot_libdirs(sysroot, multiarch):
    return [os.path.join(sysroot, d % multiarch)
            for d in ("usr/lib/%s", "lib/%s", "usr/lib/%s/pulseaudio")]


# The ARM architectures: the ARM tests' folder that holds the sysroot, the
# multiarch triplet, the emulator and the machine readelf names.
CROSS = {
    "armel": ("build-arm", "arm-linux-gnueabi", "qemu-arm", "ARM"),
    "arm64": ("build-arm64", "aarch64-linux-gnu", "qemu-aarch64", "AArch64"),
}


class Arch:
    """How a package's program is run on this machine and where its libraries' shlibs are."""

    def __init__(self, name):
        self.name = name
        if name == NATIVE:
            self.machine = {"amd64": "Advanced Micro Devices X86-64", "arm64": "AArch64",
                            "armel": "ARM", "armhf": "ARM"}.get(name)
            self.emulator = []
            self.shlibs = ["/var/lib/dpkg/info"]
            self.libdirs = []
        elif name in CROSS:
            # The loader, the C and C++ libraries too come from the packages
            # Depends names (the sysroot's toolchain/ part), not from the
            # cross compiler's copies.
            folder, triplet, qemu, self.machine = CROSS[name]
            sysroot = os.path.join(ROOT, folder, "sysroot")
            toolchain = os.path.join(sysroot, "toolchain")
            self.libdirs = sysroot_libdirs(sysroot, triplet) + sysroot_libdirs(toolchain, triplet)
            self.emulator = [qemu, "-L", toolchain, "-E",
                             "LD_LIBRARY_PATH=" + ":".join(self.libdirs)]
            self.shlibs = [os.path.join(sysroot, "DEBIAN")]
        else:
            raise Failure("no way to run a %s program here" % name)


class Failure(Exception):
    pass


def run(args, timeout, what, **kw):
    try:
        return subprocess.run(args, capture_output=True, text=True, timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        raise Failure("%s did not end within %d s" % (what, timeout))


def version():
    with open(os.path.join(ROOT, "packaging", "changelog")) as f:
        m = re.match(r"dravilune \(([^)]+)\)", f.readline())
    if not m:
        raise Failure("packaging/changelog does not begin with its version")
    return m.group(1)


# ---------------------------------------------------------------- the package itself

EXPECTED_FILES = [
    "./usr/bin/dravilune",
    "./usr/share/applications/dravilune.desktop",
    "./usr/share/doc/dravilune/changelog.Debian.gz",
    "./usr/share/doc/dravilune/copyright",
    "./usr/share/dravilune/background.png",
    "./usr/share/dravilune/dravilune.ini",
    "./usr/share/icons/hicolor/scalable/apps/dravilune.svg",
    "./usr/share/man/man1/dravilune.1.gz",
]


def check_fields(deb, arch):
    fields = {}
    for name in ("Package", "Version", "Architecture", "Depends", "Maintainer", "Description"):
        fields[name] = run(["dpkg-deb", "-f", deb, name], 60, "dpkg-deb -f").stdout.strip()
    wanted = {"Package": "dravilune", "Version": version(), "Architecture": arch.name}
    for name, value in wanted.items():
        if fields[name] != value:
            raise Failure("%s: %s is %r, not %r" % (deb, name, fields[name], value))
    summary, _, rest = fields["Description"].partition("\n")
    if not summary or not rest.strip():
        raise Failure("%s: the description lacks its summary or its long text" % deb)
    return fields


def check_files(deb, scratch):
    listing = run(["dpkg-deb", "-c", deb], 60, "dpkg-deb -c").stdout.splitlines()
    files = sorted(l.split()[-1] for l in listing if not l.startswith("d"))
    if files != EXPECTED_FILES:
        raise Failure("%s holds %s,\nnot %s" % (deb, files, EXPECTED_FILES))
    for line in listing:
        mode, owner, path = line.split()[0], line.split()[1], line.split()[-1]
        want = ("drwxr-xr-x" if mode.startswith("d") else
                "-rwxr-xr-x" if path == "./usr/bin/dravilune" else "-rw-r--r--")
        if (mode, owner) != (want, "root/root"):
            raise Failure("%s: %s %s, not %s root/root" % (deb, path, mode + " " + owner, want))
    run(["dpkg-deb", "-x", deb, scratch], 60, "dpkg-deb -x").check_returncode()
    for name in ("dravilune.ini", "background.png"):
        with open(os.path.join(ROOT, "data", name), "rb") as a, \
                open(os.path.join(scratch, "usr/share/dravilune", name), "rb") as b:
            if a.read() != b.read():
                raise Failure("%s: /usr/share/dravilune/%s differs from data/%s" % (deb, name, name))


def elf_facts(program):
    header = run(["readelf", "-h", program], 60, "readelf -h").stdout
    dynamic = run(["readelf", "-d", program], 60, "readelf -d").stdout
    machine = re.search(r"Machine:\s+(.*)", header).group(1).strip()
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", dynamic)
    return machine, needed, re.search(r"R(UN)?PATH", dynamic) is not None


def shlibs_packages(soname, folders):
    """The packages that the shlibs and symbols files in the folders name for a soname."""
    m = re.match(r"(.+)\.so\.(.+)$", soname) or re.match(r"(.+)-([^-]+)\.so$", soname)
    name, ver = m.groups() if m else (soname, "")
    found = set()
    for folder in folders:
        for entry in os.listdir(folder):
            kind = entry.rsplit(".", 1)[-1] if "." in entry else entry
            if kind not in ("shlibs", "symbols"):
                continue
            with open(os.path.join(folder, entry), errors="replace") as f:
                for line in f:
                    if line[:1] in (" ", "\t", "|", "*", "#"):
                        continue  # symbols, alternatives, fields and comments
                    words = line.split()
                    if kind == "symbols" and len(words) >= 2 and words[0] == soname:
                        found.add(words[1])
                    # "name version package...", typed entries (udeb:) left out
                    elif kind == "shlibs" and len(words) >= 3 and words[:2] == [name, ver]:
                        found.add(words[2])
    return {p.split(":")[0] for p in found}


def check_program(deb, arch, fields, scratch):
    program = os.path.join(scratch, "usr/bin/dravilune")
    machine, needed, has_path = elf_facts(program)
    if machine != arch.machine:
        raise Failure("%s: the program is built for %s, not %s" % (deb, machine, arch.machine))
    if has_path:
        raise Failure("%s: the program keeps a library path of the build machine" % deb)
    depends = {d.split()[0] for d in fields["Depends"].replace("|", ",").split(",") if d.strip()}
    if "ash" not in depends:
        raise Failure("%s: Depends lacks ash, the shell it starts: %s" % (deb, fields["Depends"]))
    for soname in needed:
        providers = shlibs_packages(soname, arch.shlibs)
        if not providers:
            raise Failure("%s: no shlibs or symbols file in %s names %s" % (deb, arch.shlibs, soname))
        if not providers & depends:
            raise Failure("%s: the program needs %s (package %s), which Depends lacks: %s"
                          % (deb, soname, " or ".join(sorted(providers)), fields["Depends"]))
    print("  Depends: %s" % fields["Depends"])


def check_lintian(deb):
    r = run(["lintian", "--fail-on", "error", "--display-info", deb], 600, "lintian")
    tags = [l for l in r.stdout.splitlines() if re.match(r"[EWIXP]: ", l)]
    for tag in tags:
        print("  lintian " + tag)
    if r.returncode != 0 or any(t.startswith("E: ") for t in tags):
        raise Failure("lintian reports errors on %s (status %d):\n%s%s"
                      % (deb, r.returncode, r.stdout, r.stderr))


# The SDL 1.2 packages, by the library each one installs.
SDL_PACKAGES = {"libsdl1.2-compat-shim": "sdl12-compat", "libsdl1.2debian": "the classic SDL 1.2"}


def check_sdl_brought(deb, scratch):
    """Which SDL apt installs with the package on a machine that has neither."""
    status = os.path.join(scratch, "empty-status")
    open(status, "w").close()
    r = run(["apt-get", "-s", "-o", "Dir::State::status=" + status, "-o", "Debug::NoLocking=1",
             "install", "--no-install-recommends", os.path.abspath(deb)], 300, "apt-get -s install")
    if r.returncode != 0:
        raise Failure("apt-get -s install %s on an empty status failed:\n%s%s"
                      % (deb, r.stdout[-2000:], r.stderr))
    brought = [p for p in SDL_PACKAGES if re.search(r"^Inst %s " % re.escape(p), r.stdout, re.M)]
    if brought != ["libsdl1.2-compat-shim"]:
        raise Failure("on a machine with neither SDL, an install brings %s, not sdl12-compat "
                      "alone:\n%s" % (" and ".join(SDL_PACKAGES[p] for p in brought) or "none",
                                      "\n".join(l for l in r.stdout.splitlines()
                                                if l.startswith("Inst "))))
    print("  an install on a machine with neither SDL brings %s (%s)"
          % (SDL_PACKAGES[brought[0]], brought[0]))


# ---------------------------------------------------------------- running it

def read_syscall_number():
    """The number of read(2) on this machine: what /proc shows while a read of it runs."""
    fd = os.open("/proc/self/syscall", os.O_RDONLY)
    try:
        return os.read(fd, 200).split()[0].decode()
    finally:
        os.close(fd)


def children(pid):
    out = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    if int(f.read().rsplit(")", 1)[1].split()[1]) == pid:
                        out.append(int(entry))
            except OSError:
                pass
    return out


def shell_waiting(pid, read_nr):
    """The program's child that waits in a read of its terminal: the shell at its prompt."""
    for child in children(pid):
        try:
            with open("/proc/%d/syscall" % child) as f:
                call = f.read().split()
            terminal = os.readlink("/proc/%d/fd/0" % child)
        except OSError:
            continue
        if len(call) > 1 and call[0] == read_nr and int(call[1], 16) == 0 and \
                terminal.startswith("/dev/pts/"):
            return child
    return None


def check_loaded_from(pid, program, libdirs):
    """Each library the program needs is mapped from the first of the folders that holds it."""
    with open("/proc/%d/maps" % pid) as f:
        mapped = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    for soname in elf_facts(program)[1]:
        found = [os.path.join(d, soname) for d in libdirs
                 if os.path.exists(os.path.join(d, soname))]
        if not found:
            raise Failure("%s is in none of %s" % (soname, libdirs))
        if os.path.realpath(found[0]) not in mapped:
            raise Failure("the program did not load %s from %s" % (soname, found[0]))


def start_unpacked(arch, scratch):
    """The unpacked program in the unpacked data folder, on the dummy driver, to its prompt."""
    folder = os.path.join(scratch, "usr/share/dravilune")
    program = os.path.join(scratch, "usr/bin/dravilune")
    env = {k: v for k, v in os.environ.items() if not k.startswith(("SDL_", "SDL12COMPAT_"))
           and k != "DISPLAY"}
    env["SDL_VIDEODRIVER"] = "dummy"
    log = open(os.path.join(scratch, "out.log"), "wb")
    proc = subprocess.Popen(arch.emulator + [program],
                            cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=log,
                            stderr=subprocess.STDOUT)
    log.close()
    read_nr = read_syscall_number()
    deadline = time.monotonic() + PROMPT_WAIT
    try:
        shell = None
        while shell is None:
            if proc.poll() is not None:
                raise Failure("the unpacked program ended with status %d before its prompt:\n%s"
                              % (proc.returncode, printed(scratch)))
            if time.monotonic() > deadline:
                raise Failure("the unpacked program's shell did not wait at its prompt within "
                              "%.0f s:\n%s" % (PROMPT_WAIT, printed(scratch)))
            time.sleep(0.1)
            shell = shell_waiting(proc.pid, read_nr)
        if "Failed to open config file." in printed(scratch):
            raise Failure("the unpacked program did not find its configuration:\n%s"
                          % printed(scratch))
        if arch.libdirs:
            check_loaded_from(proc.pid, program, arch.libdirs)
        # Ended as when the user types exit: the shell's end, the exit sequence, status 0.
        os.kill(shell, signal.SIGKILL)
        try:
            status = proc.wait(timeout=END_WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("the unpacked program did not end within %.0f s of its shell's end"
                          % END_WAIT)
        if status != 0:
            raise Failure("the unpacked program ended with status %d:\n%s"
                          % (status, printed(scratch)))
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=END_WAIT)


def printed(scratch):
    with open(os.path.join(scratch, "out.log"), "rb") as f:
        return f.read().decode("latin-1")[-2000:]


# ---------------------------------------------------------------- installed on this machine

def installed():
    r = run(["dpkg-query", "-W", "-f=${Status}", "dravilune"], 60, "dpkg-query")
    return r.returncode == 0 and r.stdout.strip() == "install ok installed"


def install(deb):
    # Nothing of the machine is removed for it: --no-remove stops apt instead.
    r = run(["apt-get", "install", "-y", "-q", "--no-install-recommends", "--no-remove",
             "-o", "DPkg::Lock::Timeout=300", "--reinstall", deb], 900, "apt-get install",
            env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
    if r.returncode != 0:
        raise Failure("apt-get install %s failed:\n%s%s" % (deb, r.stdout[-2000:], r.stderr))
    listed = sorted(run(["dpkg", "-L", "dravilune"], 60, "dpkg -L").stdout.split())
    for path in EXPECTED_FILES:
        if path[1:] not in listed or not os.path.exists(path[1:]):
            raise Failure("after the installation %s is missing (dpkg -L: %s); a path-exclude "
                          "in /etc/dpkg/dpkg.cfg.d leaves it out?" % (path[1:], listed))


def check_installed_program():
    args = type("Args", (), {})()
    args.program = "/usr/bin/dravilune"
    args.source_dir = ROOT
    args.artifacts = os.path.join(OUT, "artifacts")
    ctx = harness.Context("installed", args)
    harness.require_tools()
    predictor = ctx.predictor()
    home = tempfile.mkdtemp(prefix="dravilune-home-")
    try:
        user = os.path.join(home, "config", "dravilune")
        env = {"HOME": os.path.join(home, "home"), "XDG_CONFIG_HOME": os.path.join(home, "config")}
        os.mkdir(env["HOME"])
        with ctx.session(files={}, config_arg=None, env=env) as s:
            compat = "libSDL2-2.0.so" in open("/proc/%d/maps" % s.proc.pid).read()
            # sdl12-compat scales its window, the classic SDL's program its screen.
            s.scale = 2
            s.wait_glyphs(predictor, lambda rows: harness.glyph_line(rows[0]).startswith(
                harness.PROMPT.strip()), "the installed program's prompt")
            where = os.readlink("/proc/%d/cwd" % s.proc.pid)
            if where != user:
                raise Failure("the installed program runs in %s, not in %s" % (where, user))
            s.wait_stdout(r"^First run: the configuration copied to %s/dravilune\.ini\r?$"
                          % re.escape(user), "the first run's message")
            if os.listdir(s.workdir):
                raise Failure("the first run left files in the working directory: %s"
                              % os.listdir(s.workdir))
        with open(os.path.join(ROOT, "data", "dravilune.ini"), "rb") as f:
            shipped = f.read()
        with open(os.path.join(user, "dravilune.ini"), "rb") as f:
            copy = f.read()
        if copy != shipped.replace(b"[GENERAL]\n", b"[GENERAL]\nscale=2\n", 1):
            raise Failure("the first-run copy is not the shipped configuration with scale=2")
        with open(os.path.join(ROOT, "data", "background.png"), "rb") as a, \
                open(os.path.join(user, "background.png"), "rb") as b:
            if a.read() != b.read():
                raise Failure("the first-run copy of the picture differs from the shipped one")

        # The user's edit is kept: back at scale 1.
        with open(os.path.join(user, "dravilune.ini"), "wb") as f:
            f.write(shipped)
        with ctx.session(files={}, config_arg=None, env=env) as s:
            s.wait_glyphs(predictor, lambda rows: harness.glyph_line(rows[0]).startswith(
                harness.PROMPT.strip()), "the prompt on the user's edited copy")
            if "First run" in s.stdout():
                raise Failure("the second start copied again: %r" % s.stdout())
        with open(os.path.join(user, "dravilune.ini"), "rb") as f:
            if f.read() != shipped:
                raise Failure("the second start changed the user's copy")
        print("  installed: first run in %s at scale 2 under %s, the user's copy kept"
              % ("the user's folder", "sdl12-compat" if compat else "the classic SDL 1.2"))
    except harness.ScenarioFailure as e:
        raise Failure("the installed program: %s" % e.args[0])
    finally:
        shutil.rmtree(home, ignore_errors=True)


def check_manual_page():
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8")
    r = run(["man", "--warnings", "-P", "cat", "dravilune"], 120, "man dravilune", env=env)
    if r.returncode != 0 or r.stderr.strip():
        raise Failure("man dravilune: status %d, %s" % (r.returncode, r.stderr))
    for heading in ("NAME", "SYNOPSIS", "WHERE THE CONFIGURATION IS LOOKED FOR", "KEYBOARD",
                    "PAD", "TOUCH", "FILES", "EXIT STATUS"):
        if not re.search(r"^%s$" % heading, r.stdout, re.M):
            raise Failure("man dravilune lacks the section %s:\n%s" % (heading, r.stdout[:3000]))
    print("  man dravilune: %d lines" % len(r.stdout.splitlines()))


# ---------------------------------------------------------------- all of it

def main():
    arches = sys.argv[1:] or [NATIVE, "armel", "arm64"]
    started = time.monotonic()
    try:
        build = subprocess.run([os.path.join(ROOT, "packaging", "make_debs.sh")] + arches,
                               timeout=3600)
    except subprocess.TimeoutExpired:
        sys.exit("FAIL packages: packaging/make_debs.sh did not end within 3600 s")
    if build.returncode != 0:
        sys.exit("FAIL packages: packaging/make_debs.sh ended with status %d" % build.returncode)
    failed = []
    for name in arches:
        deb = os.path.join(OUT, "dravilune_%s_%s.deb" % (version(), name))
        print("== %s" % os.path.relpath(deb, ROOT))
        scratch = tempfile.mkdtemp(prefix="dravilune-deb-")
        try:
            if not os.path.exists(deb):
                raise Failure("%s was not made" % deb)
            arch = Arch(name)
            fields = check_fields(deb, arch)
            check_files(deb, scratch)
            check_program(deb, arch, fields, scratch)
            check_lintian(deb)
            if name == NATIVE and NATIVE == "amd64":
                check_sdl_brought(deb, scratch)
            start_unpacked(arch, scratch)
            print("  unpacked: the program reached its prompt and ended with status 0")
            if name == NATIVE and os.geteuid() == 0:
                was_installed = installed()
                install(deb)
                try:
                    check_installed_program()
                    check_manual_page()
                finally:
                    if not was_installed:
                        run(["dpkg", "-r", "dravilune"], 300, "dpkg -r").check_returncode()
            elif name == NATIVE:
                print("  not root: the installation is not tried")
        except Failure as e:
            print("FAIL %s: %s" % (name, e))
            failed.append(name)
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
    if failed:
        sys.exit("FAIL packages: %s" % ", ".join(failed))
    print("PASS packages %s (%.0f s)" % (", ".join(arches), time.monotonic() - started))


if __name__ == "__main__":
    main()
