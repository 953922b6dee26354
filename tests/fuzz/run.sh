#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs one or
# all of them for a bounded time, each within 100 MB.
# Usage: tests/fuzz/run.sh TARGET SECONDS
#   TARGET: ini, terminal_write, events, or all (each in turn for SECONDS)
# Seeds: tests/fuzz/corpus/TARGET (only read); what a run finds goes to
# build-fuzz/TARGET/corpus, crashes to build-fuzz/TARGET/.
# FUZZ_JOBS=N runs N jobs of one target in parallel (for long runs).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
targets=(ini terminal_write events)

usage() {
    echo "usage: $0 ini|terminal_write|events|all SECONDS" >&2
    exit 2
}
[ $# -eq 2 ] || usage
target="$1"
seconds="$2"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    usage
fi
case " ${targets[*]} all " in
*" $target "*) ;;
*) usage ;;
esac

out="$root/build-fuzz"
mkdir -p "$out/obj"
cxx=(clang++ -std=c++17 -g -O1 -Wall -Wextra -Werror -fno-sanitize-recover=all
    -fno-omit-frame-pointer -I"$root/src")
sanitize=-fsanitize=address,undefined
read -r -a sdl_flags <<<"$(pkg-config --cflags sdl SDL_image vterm)"
read -r -a sdl_libs <<<"$(pkg-config --libs sdl SDL_image vterm)"

# The program's units (all but main and the separate zerlin), instrumented.
core_objects() {
    local objs=() pids=() src obj
    for src in "$root"/src/*.cpp "$root/tests/test_support.cpp" "$here/fuzz_display.cpp"; do
        case "$(basename "$src")" in
        main.cpp | zerlin.cpp) continue ;;
        esac
        obj="$out/obj/$(basename "$src" .cpp).o"
        # The configuration is read before every input of the event target;
        # its coverage is the INI target's, so its units go uninstrumented.
        coverage=-fsanitize=fuzzer-no-link
        case "$(basename "$src")" in
        config.cpp | config_value.cpp | ini_reader.cpp) coverage= ;;
        esac
        "${cxx[@]}" "$sanitize" $coverage "${sdl_flags[@]}" -I"$root/tests" \
            -c "$src" -o "$obj" &
        pids+=($!)
        objs+=("$obj")
    done
    local i
    for i in "${!pids[@]}"; do
        reap_within "${pids[$i]}" 900 "compiling $(basename "${objs[$i]}" .o)"
    done
    core=("${objs[@]}")
}

build() {
    local name="$1"
    mkdir -p "$out/$name/corpus"
    case "$name" in
    ini)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "$here/ini_fuzz.cpp" "$root/src/ini_reader.cpp" \
            "$root/src/config_value.cpp" -o "$out/$name/fuzz"
        ;;
    terminal_write)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${sdl_flags[@]}" -I"$root/tests" \
            "$here/terminal_write_fuzz.cpp" "${core[@]}" "${sdl_libs[@]}" -o "$out/$name/fuzz"
        ;;
    events)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${sdl_flags[@]}" -I"$root/tests" \
            -DFUZZ_DATA_DIR="\"$root/data\"" \
            "$here/events_fuzz.cpp" "${core[@]}" "${sdl_libs[@]}" -o "$out/$name/fuzz"
        ;;
    esac
}

run() {
    local name="$1" dict=()
    if [ -f "$here/$name.dict" ]; then
        dict=(-dict="$here/$name.dict")
    fi
    local jobs=()
    if [ "${FUZZ_JOBS:-1}" -gt 1 ]; then
        jobs=(-jobs="$FUZZ_JOBS" -workers="$FUZZ_JOBS")
    fi
    echo "== fuzzing $name for $seconds s"
    # libFuzzer ends without exit handlers: the targets' files go to a
    # directory of their own, removed here.
    local tmp="$out/$name/tmp"
    rm -rf "$tmp"
    mkdir -p "$tmp"
    # The quarantine of freed blocks counts against the limit: keep it small.
    # libFuzzer keeps to the time itself; the bound is for a run that does not.
    TMPDIR="$tmp" ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:${ASAN_OPTIONS:-}" \
        bounded $((seconds + 300)) "fuzzing $name" "$out/$name/fuzz" \
        -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
        -rss_limit_mb=100 -malloc_limit_mb=100 "${dict[@]}" "${jobs[@]}" \
        -artifact_prefix="$out/$name/" "$out/$name/corpus" "$here/corpus/$name"
    rm -rf "$tmp"
}

if [ "$target" = all ]; then
    chosen=("${targets[@]}")
else
    chosen=("$target")
fi
if [ "$target" != ini ]; then
    core_objects
fi
for name in "${chosen[@]}"; do
    build "$name"
done
for name in "${chosen[@]}"; do
    run "$name"
done
