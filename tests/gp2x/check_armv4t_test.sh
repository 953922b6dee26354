#!/bin/bash
# packaging/gp2x/check_armv4t.sh tells the ARM920T's code from later code: each
# case below is assembled into an object of its own and must be found (or, for
# the ARMv4T cases, let through), so that a check that misses a kind of
# instruction, or refuses what the ARM920T runs, fails here.
# Usage: tests/gp2x/check_armv4t_test.sh
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
check="$root/packaging/gp2x/check_armv4t.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# EXPECTED|NAME|ASSEMBLY (";" between lines): "found" or "clean".
cases=(
    "found|clz (ARMv5)|clz r0, r1"
    "found|blx to a register (ARMv5)|blx r3"
    "found|ldrd (ARMv5TE)|ldrd r2, r3, [r0]"
    "found|strd (ARMv5TE)|strd r2, r3, [r0, #8]"
    "found|pld (ARMv5TE)|pld [r0]"
    "found|smulbb (ARMv5TE)|smulbb r0, r1, r2"
    "found|smlabt (ARMv5TE)|smlabt r0, r1, r2, r3"
    "found|qadd (ARMv5TE)|qadd r0, r1, r2"
    "found|ldrex (ARMv6)|ldrex r0, [r1]"
    "found|strexeq (ARMv6)|strexeq r0, r2, [r1]"
    "found|dmb (ARMv7)|dmb ish"
    "found|movw (ARMv7)|movw r0, #4660"
    "found|uxth (ARMv6)|uxth r0, r1"
    "found|the thread register (mrc p15)|mrc p15, 0, r0, c13, c0, 3"
    "found|a write of the thread register (mcr p15)|mcr p15, 0, r0, c13, c0, 3"
    "found|floating point|.fpu vfpv2; vadd.f64 d0, d1, d2"
    "found|Thumb-2|.thumb; .syntax unified; add.w r0, r1, r2, lsl #3"
    "found|the user helper's address as a word|ldr r0, 1f; bx r0; 1: .word 0xffff0fc0"
    "found|the user helper's address built|mvn r0, #31; sub r0, r0, #61440; bx r0"
    "found|a call to an atomic routine|bl __sync_synchronize"
    "found|a call to __atomic_load_4|bl __atomic_load_4"
    "clean|ARMv4T's long multiplies|smull r0, r1, r2, r3; umlal r0, r1, r2, r3; mul r0, r1, r2"
    "clean|ARMv4T's halfwords and bx|ldrh r0, [r1]; strh r0, [r1]; ldrsb r0, [r1]; bx lr"
    "clean|Thumb-1 with its bl|.thumb; .syntax unified; movs r0, #1; bl 1f; 1: bx lr"
    "clean|a subtraction of 0xf000 from another register|mvn r1, #31; sub r0, r0, #61440"
    "clean|a word near the helpers|ldr r0, 1f; bx lr; 1: .word 0xffff1000"
    "clean|another coprocessor|mrc p14, 0, r0, c0, c0, 0"
)

failures=0
for entry in "${cases[@]}"; do
    IFS='|' read -r expected name assembly <<<"$entry"
    object="$work/case.o"
    printf '.arch armv7-a\n.text\n.globl f\n.type f, %%function\nf:\n%s\n' \
        "$(tr ';' '\n' <<<"$assembly")" >"$work/case.s"
    clang-14 --target=armv4t-linux-musleabi -c "$work/case.s" -o "$object"
    status=0
    output="$("$check" "$object" 2>&1)" || status=$?
    case "$expected:$status" in
    found:1 | clean:0) ;;
    *)
        echo "FAIL $name: check_armv4t.sh exited $status, expected $expected: $output"
        failures=$((failures + 1))
        ;;
    esac
done
echo "check_armv4t.sh: $((${#cases[@]} - failures)) passed, $failures failed"
[ $failures -eq 0 ]
