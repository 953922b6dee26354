#!/bin/bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs one or
# all of them for a bounded time, each within 100 MB.
# Usage: tests/fuzz/run.sh TARGET SECONDS
#   TARGET: ini, terminal_write, events, vterm (libvterm alone), font_file (the
#   font file readers and the fonts made of them), or all (each in turn for SECONDS)
# Seeds: tests/fuzz/corpus/TARGET (only read); what a run finds goes to
# build-fuzz/TARGET/corpus, crashes to build-fuzz/TARGET/.
# FUZZ_JOBS=N runs N jobs of each target in parallel, each for SECONDS, their
# logs in build-fuzz/TARGET/fuzz-*.log; the executions of all jobs are summed
# at the end. ./test.sh runs every target for 60 s with 2 jobs. A long run of
# the console path, an hour with 8 jobs:
#   FUZZ_JOBS=8 tests/fuzz/run.sh terminal_write 3600
# libFuzzer keeps every input of the corpus in memory, and its own memory
# counts against the limit: a corpus that earlier runs grew past 3000 inputs
# (and to twice its size at the last merge) is merged down before the next run,
# and FUZZ_RSS_MB raises the limit (100 by default) for a long run with many
# jobs sharing a growing corpus, or after one; a single allocation past 100 MB
# is a finding all the same.
# libvterm is built from its patched source as the program's build does
# (third_party/libvterm/fetch.sh), instrumented like the program's units; the
# installed library only when that source cannot be had.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
# shellcheck source=../../tools/bounded.sh
. "$root/tools/bounded.sh"
targets=(ini terminal_write events vterm font_file)

usage() {
    echo "usage: $0 ini|terminal_write|events|vterm|font_file|all SECONDS" >&2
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
read -r -a sdl_flags <<<"$(pkg-config --cflags sdl SDL_image)"
read -r -a sdl_libs <<<"$(pkg-config --libs sdl SDL_image)"
# gzip-compressed fonts are read where zlib is found, as in the program's build.
zlib_flags=() zlib_libs=()
if pkg-config --exists zlib; then
    read -r -a zlib_flags <<<"-DDRAVILUNE_ZLIB=1 $(pkg-config --cflags zlib)"
    read -r -a zlib_libs <<<"$(pkg-config --libs zlib)"
fi

# libvterm: the patched source compiled here, or the installed library.
vterm() {
    local dir="$out/libvterm" described objs=() pids=() src obj pid
    if ! described="$("$root/third_party/libvterm/fetch.sh" "$dir" 2>"$out/libvterm.log")"; then
        echo "libvterm: the installed library through pkg-config, without our patches" \
            "(the patched source could not be had: $out/libvterm.log)"
        read -r -a vterm_flags <<<"$(pkg-config --cflags vterm)"
        read -r -a vterm_libs <<<"$(pkg-config --libs vterm)"
        return
    fi
    echo "libvterm: $described, built here"
    mkdir -p "$dir/obj"
    for src in "$dir"/source/src/*.c; do
        obj="$dir/obj/$(basename "$src" .c).o"
        clang -std=c99 -g -O1 -Wall -Wpedantic -Wno-unused-function -fno-sanitize-recover=all \
            -fno-omit-frame-pointer "$sanitize" -fsanitize=fuzzer-no-link \
            -I"$dir/source/include" -I"$dir/source/src" -c "$src" -o "$obj" &
        pids+=($!)
        objs+=("$obj")
    done
    for pid in "${pids[@]}"; do
        wait "$pid"
    done
    vterm_flags=(-I"$dir/source/include" -DDRAVILUNE_VTERM_PATCHED=1)
    vterm_libs=("${objs[@]}")
}

# The program's units (all but main and the separate zerlin), instrumented.
core_objects() {
    local objs=() pids=() src obj
    for src in "$root"/src/*.cpp "$root"/src/*/*.cpp "$root/tests/test_support.cpp" \
        "$here/fuzz_display.cpp"; do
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
        "${cxx[@]}" "$sanitize" $coverage "${sdl_flags[@]}" "${vterm_flags[@]}" \
            -I"$root/tests" -c "$src" -o "$obj" &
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
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "$here/ini_fuzz.cpp" "$root/src/config/ini_reader.cpp" \
            "$root/src/config/config_value.cpp" -o "$out/$name/fuzz"
        ;;
    terminal_write)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${sdl_flags[@]}" "${vterm_flags[@]}" \
            -I"$root/tests" "$here/terminal_write_fuzz.cpp" "${core[@]}" "${vterm_libs[@]}" \
            "${sdl_libs[@]}" -o "$out/$name/fuzz"
        ;;
    events)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${sdl_flags[@]}" "${vterm_flags[@]}" \
            -I"$root/tests" -DFUZZ_DATA_DIR="\"$root/data\"" \
            "$here/events_fuzz.cpp" "${core[@]}" "${vterm_libs[@]}" "${sdl_libs[@]}" \
            -o "$out/$name/fuzz"
        ;;
    vterm)
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${vterm_flags[@]}" "$here/vterm_fuzz.cpp" \
            "${vterm_libs[@]}" -o "$out/$name/fuzz"
        ;;
    font_file)
        # Files of up to 1 MiB once decompressed, not 16: the same checks
        # within the memory limit, where a 16 MiB file and its glyphs take
        # most of it.
        "${cxx[@]}" "$sanitize" -fsanitize=fuzzer "${zlib_flags[@]}" -DDRAVILUNE_FONT_MAX_MIB=1 \
            "$here/font_file_fuzz.cpp" \
            "$root"/src/screen/font_{file,psf,bdf,pcf,load}.cpp "$root/src/base/utf8.cpp" \
            "${zlib_libs[@]}" -o "$out/$name/fuzz"
        ;;
    esac
}

run() {
    local name="$1" dict=()
    if [ -f "$here/$name.dict" ]; then
        dict=(-dict="$here/$name.dict")
    fi
    local jobs=() count="${FUZZ_JOBS:-1}"
    if [ "$count" -gt 1 ]; then
        jobs=(-jobs="$count" -workers="$count")
    fi
    echo "== fuzzing $name for $seconds s with $count job(s)"
    # libFuzzer ends without exit handlers: the targets' files go to a
    # directory of their own, removed here.
    local tmp="$out/$name/tmp"
    rm -rf "$tmp" "$out/$name"/fuzz-*.log
    mkdir -p "$tmp"
    local before status=0 rss="${FUZZ_RSS_MB:-100}"
    before="$(findings "$name")"
    local units merged=0
    units="$(find "$out/$name/corpus" -type f | wc -l)"
    if [ -f "$out/$name/corpus.merged-size" ]; then
        merged="$(cat "$out/$name/corpus.merged-size")"
    fi
    # Merged again only once it has doubled since.
    if [ "$units" -gt 3000 ] && [ "$units" -gt $((2 * merged)) ]; then
        echo "Merging the corpus of $name ($units inputs)"
        rm -rf "$out/$name/corpus.merged"
        mkdir "$out/$name/corpus.merged"
        (cd "$out/$name" && TMPDIR="$tmp" ASAN_OPTIONS="detect_leaks=0:${ASAN_OPTIONS:-}" \
            "$out/$name/fuzz" -merge=1 -max_len=4096 -timeout=10 -rss_limit_mb=0 \
            "$out/$name/corpus.merged" "$out/$name/corpus" >"$out/$name/merge.log" 2>&1)
        rm -rf "$out/$name/corpus"
        mv "$out/$name/corpus.merged" "$out/$name/corpus"
        find "$out/$name/corpus" -type f | wc -l >"$out/$name/corpus.merged-size"
        echo "$name: $(cat "$out/$name/corpus.merged-size") inputs after the merge"
    fi
    # The quarantine of freed blocks counts against the limit: keep it small.
    # Jobs write their logs into the folder they are started in. libFuzzer
    # keeps to the time itself; the bound is for a run that does not.
    (cd "$out/$name" && TMPDIR="$tmp" \
        ASAN_OPTIONS="quarantine_size_mb=16:detect_leaks=1:${ASAN_OPTIONS:-}" \
        bounded $((seconds + 300)) "fuzzing $name" "$out/$name/fuzz" \
        -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
        -rss_limit_mb="$rss" -malloc_limit_mb=100 "${dict[@]}" "${jobs[@]}" \
        -artifact_prefix="$out/$name/" "$out/$name/corpus" "$here/corpus/$name") || status=$?
    rm -rf "$tmp"
    if [ "$count" -gt 1 ]; then
        local log executions=0 n
        for log in "$out/$name"/fuzz-*.log; do
            n="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
            executions=$((executions + ${n:-0}))
            if [ $status -ne 0 ] && ! grep -q '^stat::number_of_executed_units' "$log"; then
                echo "-- $log" >&2
                tail -n 40 "$log" >&2
            fi
        done
        echo "$name: $executions executions in $count jobs of $seconds s"
    fi
    local after
    after="$(findings "$name")"
    echo "$name: $((after - before)) new findings in $out/$name"
    return $status
}

# The crashes, hangs, leaks and memory excesses kept for a target.
findings() {
    find "$out/$1" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'leak-*' \
        -o -name 'oom-*' -o -name 'slow-unit-*' \) | wc -l
}

if [ "$target" = all ]; then
    chosen=("${targets[@]}")
else
    chosen=("$target")
fi
case "$target" in
ini | font_file) ;;
vterm) vterm ;;
*)
    vterm
    core_objects
    ;;
esac
for name in "${chosen[@]}"; do
    build "$name"
done
for name in "${chosen[@]}"; do
    run "$name"
done
