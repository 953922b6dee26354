#!/bin/bash
# Runs libvterm's own test suite (the t/*.test scripts of its source, through
# its t/run-test.pl) against a harness built from the patched source.
# Usage: third_party/libvterm/run_suite.sh SOURCE [EMULATOR ARGS...] HARNESS
set -euo pipefail

[ $# -ge 2 ] || {
    echo "usage: $0 SOURCE [EMULATOR ARGS...] HARNESS" >&2
    exit 2
}
source="$1"
shift

# run-test.pl starts one program: the emulator and the harness go in a script.
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
{
    printf '#!/bin/sh\nexec'
    printf " '%s'" "$@"
    printf '\n'
} >"$work/harness"
chmod +x "$work/harness"

failed=()
count=0
for test in "$source"/t/[0-9]*.test; do
    count=$((count + 1))
    name="$(basename "$test")"
    status=0
    timeout 120 perl "$source/t/run-test.pl" -e "$work/harness" "$test" >"$work/log" 2>&1 ||
        status=$?
    if [ $status -ne 0 ]; then
        if [ $status -eq 124 ]; then
            echo "$name did not finish within 120 s" >&2
        else
            echo "$name failed:" >&2
        fi
        grep -v '^> ' "$work/log" | tail -n 20 >&2
        failed+=("$name")
    fi
done
if [ $count -eq 0 ]; then
    echo "No test scripts in $source/t" >&2
    exit 1
fi
if [ ${#failed[@]} -gt 0 ]; then
    echo "${#failed[@]} of $count test scripts failed: ${failed[*]}" >&2
    exit 1
fi
echo "All $count test scripts of the package passed"
