#!/bin/bash
# Cross-builds the units that need no SDL for the handheld's ARM processor and
# runs their tests under qemu-arm.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build-arm"

# Extra arguments go to the configure step, e.g. -DCMAKE_BUILD_TYPE=Debug.
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j2
ctest --test-dir "$build" --output-on-failure
