#!/bin/bash
# The GP2X program's pseudo-terminal where the Unix98 ones cannot be had
# (third_party/musl/patches/0007-bsd-ptys.patch), each case in a mount
# namespace of its own whose /dev is a tmpfs of the test's:
#   missing    no /dev/ptmx; the BSD masters /dev/ptyXY (major 2) and their
#              slaves /dev/ttyXY (major 3) as a firmware's /dev holds them
#   unmounted  the same, with a /dev/ptmx that opens (a link to the ptmx of a
#              devpts mounted elsewhere) while /dev/pts is no devpts: its
#              slave has no node
#   behind     no /dev/ptmx, and /dev/ptyp0 a link to the ptmx of a devpts on
#              /dev/pts: the master the search finds carries the session
# PROGRAM runs under qemu-arm -cpu ti925t (its calls logged) with
# `-e /bin/sh -c 'tty >tty'`. In the first two the masters must be tried
# after /dev/ptmx in glibc's order, /dev/ptyp0 to /dev/ptyef; where the kernel
# has BSD pseudo-terminals (a /dev/ptyp0 of its own) the first free one must
# carry the session on its /dev/ttyXY and the program end with status 0;
# where it has none, every open fails and the program must say "cannot open
# master" and end with status 1. In the third the session must run on
# /dev/pts/0 and end with status 0. Needs root (mknod, mount).
# Usage: tests/gp2x/ptys_test.sh WORK PROGRAM...
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    # In the namespace: /dev made for the case, then the program.
    mode="$2" dir="$3" program="$4"
    dev="$dir/dev"
    mkdir "$dev"
    mount -t tmpfs -o mode=0755 devices "$dev"
    for node in null:1:3 zero:1:5 full:1:7 urandom:1:9 tty:5:0; do
        IFS=: read -r name major minor <<<"$node"
        mknod -m 666 "$dev/$name" c "$major" "$minor"
    done
    mkdir "$dev/pts"
    case "$mode" in
    missing | unmounted)
        minor=0
        for x in p q r s t u v w x y z a b c d e; do
            for y in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
                mknod -m 666 "$dev/pty$x$y" c 2 $minor
                mknod -m 666 "$dev/tty$x$y" c 3 $minor
                minor=$((minor + 1))
            done
        done
        if [ "$mode" = unmounted ]; then
            mkdir "$dir/elsewhere"
            mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dir/elsewhere"
            ln -s "$dir/elsewhere/ptmx" "$dev/ptmx"
        fi
        ;;
    behind)
        mount -t devpts -o newinstance,ptmxmode=0666 devpts "$dev/pts"
        ln -s pts/ptmx "$dev/ptyp0"
        ;;
    esac
    mount --rbind "$dev" /dev
    cd "$dir"
    status=0
    env -i PATH=/usr/bin:/bin SDL_VIDEODRIVER=dummy timeout 60 \
        qemu-arm -cpu ti925t -d strace -D "$dir/strace" "./$(basename "$program")" dravilune.ini \
        -e /bin/sh -c 'tty >tty' >"$dir/output" 2>&1 || status=$?
    echo "$status" >"$dir/status"
    exit 0
fi

[ $# -ge 2 ] || {
    echo "usage: $0 WORK PROGRAM..." >&2
    exit 2
}
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
work="$1"
shift
if [ "$(id -u)" -ne 0 ]; then
    echo "The pseudo-terminals without /dev/ptmx: skipped (mknod and mount need root)"
    exit 0
fi
# A kernel with BSD pseudo-terminals has made their nodes in its own /dev.
bsd_host=false
[ -c /dev/ptyp0 ] && bsd_host=true

failures=0
fail() {
    echo "FAIL $*"
    failures=$((failures + 1))
}
# /dev/ptmx, then the masters in glibc's order.
order="/dev/ptmx"
for x in p q r s t u v w x y z a b c d e; do
    for y in 0 1 2 3 4 5 6 7 8 9 a b c d e f; do
        order+=" /dev/pty$x$y"
    done
done

# check PROGRAM MODE: the case run in its namespace, then judged.
check() {
    local program="$1" mode="$2" dir
    dir="$(mktemp -d "$work/ptys-$mode.XXXXXX")"
    chmod 755 "$dir"
    cp "$program" "$root/data/dravilune.ini" "$root/data/background.png" "$dir/"
    unshare --mount --propagation private "${BASH_SOURCE[0]}" --inside "$mode" "$dir" "$program"
    local what status tried opened terminal
    what="$(basename "$program") ($mode)"
    status="$(cat "$dir/status")"
    tried="$({ grep -oE 'open\("/dev/(ptmx|pty[a-z][0-9a-f])"' "$dir/strace" || true; } |
        sed 's/^open("//; s/"$//' | paste -sd' ' -)"
    opened="$({ grep -oE 'open\("/dev/pty[a-z][0-9a-f]",[^)]*\) = [0-9]+' "$dir/strace" || true; } |
        sed -E 's/^open\("([^"]*)".*/\1/' | head -n 1)"
    terminal="$(cat "$dir/tty" 2>/dev/null || true)"
    if [ "$mode" = behind ]; then
        [ "$tried" = "/dev/ptmx /dev/ptyp0" ] || fail "$what: tried $tried"
        if [ "$status" != 0 ] || [ "$terminal" != /dev/pts/0 ]; then
            fail "$what: status $status, the session's terminal: $terminal"
        fi
        return
    fi
    if [ "$mode" = unmounted ] &&
        ! grep -qE 'open\("/dev/ptmx",[^)]*\) = [0-9]+' "$dir/strace"; then
        fail "$what: /dev/ptmx did not open"
    fi
    if $bsd_host && [ -n "$opened" ]; then
        # The first free master: every name before it tried, the session on its slave.
        [[ "$order " == "$tried "* ]] || fail "$what: tried $tried"
        if [ "$status" != 0 ] || [ "$terminal" != "${opened/pty/tty}" ]; then
            fail "$what: $opened, status $status, the session's terminal: $terminal"
        fi
        echo "$what: the session on ${opened/pty/tty}"
    else
        [ "$tried" = "$order" ] || fail "$what: the names tried: ${tried:0:200}"
        if [ "$status" != 1 ] || ! grep -q "cannot open master" "$dir/output"; then
            fail "$what: status $status, said: $(head -c 300 "$dir/output")"
        fi
    fi
}

program="$1"
for mode in missing unmounted behind; do
    check "$program" "$mode"
done
# Each further program (the guarded twin: only calls Linux 2.4 has) in the
# case that makes the most calls.
for other in "${@:2}"; do
    check "$other" unmounted
done
if [ $failures -ne 0 ]; then
    echo "FAIL the pseudo-terminals without /dev/ptmx: $failures"
    exit 1
fi
if $bsd_host; then
    echo "The pseudo-terminals without /dev/ptmx: a BSD pair after /dev/ptmx, in glibc's order"
else
    echo "The pseudo-terminals without /dev/ptmx: the BSD masters tried in glibc's order," \
        "none in this kernel: \"cannot open master\""
fi
