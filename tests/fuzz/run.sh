#!/bin/bash
# Builds the INI fuzz target with clang and runs it for a bounded time.
# Usage: tests/fuzz/run.sh [seconds]   (default 30)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
seconds="${1:-30}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [seconds]" >&2
    exit 2
fi

out="$root/build-fuzz"
mkdir -p "$out/corpus"

clang++ -std=c++17 -g -O1 -Wall -Wextra -Werror \
    -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer \
    -I"$root/src" \
    "$here/ini_fuzz.cpp" "$root/src/ini_reader.cpp" "$root/src/config_value.cpp" \
    -o "$out/ini_fuzz"

# New inputs go to build-fuzz/corpus; the committed seeds are only read.
"$out/ini_fuzz" \
    -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
    -dict="$here/ini.dict" -artifact_prefix="$out/" \
    "$out/corpus" "$here/corpus"
