#!/bin/bash
# Whether ARM code runs on the GP2X's ARM920T (ARMv4T, no floating-point unit,
# Linux 2.4 with no user helpers): `objdump -d` of each file (an object, an
# archive or a program) must show
#   - no instruction later than ARMv4T: ARMv5's clz, blx, bkpt and the *2
#     coprocessor forms; ARMv5TE's ldrd, strd, pld, mcrr, mrrc and DSP
#     multiplies and saturating adds (smla*, smlal<x><y>, smul<x><y>, smulw*,
#     qadd, qsub, qdadd, qdsub); ARMv6's and ARMv7's (ldrex*, strex*, clrex,
#     dmb, dsb, isb, movw, movt, rev*, sxt*, uxt*, bfi, ubfx, ...); any
#     floating-point or NEON instruction; any 32-bit Thumb instruction but
#     Thumb-1's bl (Thumb-2); a read or write of coprocessor 15 (the thread
#     register, barriers), which traps in user mode;
#   - no address of the kernel's user helpers (0xffff0f00-0xffff0fff), neither
#     as a literal word nor built as `mvn rN, #M` and `sub rN, rN, #0xf000`;
# and an object or archive must call no atomic routine (__sync_*, __atomic_*),
# since those reach the user helpers or need ARMv6.
# Usage: packaging/gp2x/check_armv4t.sh FILE...
# Prints each finding as "FILE: <function>: instruction" (at most 20 a file)
# and exits 1 when there is one, 2 when a file cannot be read.
set -euo pipefail

objdump=""
for candidate in arm-linux-gnueabi-objdump arm-linux-gnueabihf-objdump; do
    if command -v "$candidate" >/dev/null; then
        objdump="$candidate"
        nm="${candidate%objdump}nm"
        break
    fi
done
[ -n "$objdump" ] || {
    echo "No ARM objdump (binutils-arm-linux-gnueabi) is installed" >&2
    exit 2
}
[ $# -gt 0 ] || {
    echo "Usage: $0 FILE..." >&2
    exit 2
}

listing="$(mktemp)"
trap 'rm -f "$listing"' EXIT
status=0
for file in "$@"; do
    [ -r "$file" ] || {
        echo "$file cannot be read" >&2
        exit 2
    }
    # The raw encodings tell Thumb's 16-bit and 32-bit forms apart.
    "$objdump" -d "$file" >"$listing" || {
        echo "$objdump cannot read $file" >&2
        exit 2
    }
    findings="$(awk -v file="$file" '
        /^[0-9a-f]+ <.*>:$/ { fn = $2; gsub(/^<|>:$/, "", fn); last_mvn = ""; next }
        /^ *[0-9a-f]+:\t/ {
            split($0, col, "\t")
            raw = col[2]; gsub(/ +$/, "", raw)
            insn = col[3]; operands = col[4]
            sub(/[ \t].*/, "", insn)
            bad = ""
            if (insn == ".word") {
                if (operands ~ /^0xffff0f[0-9a-f][0-9a-f]$/) bad = "the user helper address " operands
            } else if (raw ~ /^[0-9a-f][0-9a-f][0-9a-f][0-9a-f] [0-9a-f][0-9a-f][0-9a-f][0-9a-f]$/) {
                if (insn !~ /^bl$/) bad = "Thumb-2"
            } else {
                base = insn
                # Condition codes and the s suffix do not change the era.
                if (base ~ /^(clz|blx|bkpt|ldc2|stc2|mcr2|mrc2|cdp2|ldc2l|stc2l)/) bad = "ARMv5"
                else if (base ~ /^(ldrd|strd|pld|pli|pldw|mcrr|mrrc|qadd|qsub|qdadd|qdsub)/) bad = "ARMv5TE"
                else if (base ~ /^(smla[bt][bt]|smlaw[bt]|smlal[bt][bt]|smul[bt][bt]|smulw[bt])/) bad = "ARMv5TE"
                else if (base ~ /^(ldrex|strex|clrex|dmb|dsb|isb|movw|movt|rev|rbit|sxt|uxt|bfi|bfc|ubfx|sbfx|sel|pkh|ssat|usat|umaal|cps|srs|rfe|setend|yield|wfe|wfi|sev|mls|sdiv|udiv|smmul|smmla|smmls|smuad|smusd|smlad|smlsd|smlald|smlsld|[su]h?add|[su]h?sub|[su]h?asx|[su]h?sax|q(add|sub)(8|16)|uq|usad|dbg)/) bad = "ARMv6 or later"
                else if (base ~ /^v[a-z]/ || base ~ /^(fmrx|fmxr|fldm|fstm|fmdrr|fmrrd|fmsr|fmrs)/) bad = "floating point"
                else if (base ~ /^(mrc|mcr)$/ || base ~ /^(mrc|mcr)(eq|ne|cs|cc|mi|pl|vs|vc|hi|ls|ge|lt|gt|le|al)$/) {
                    if (operands ~ /^(p)?15,/) bad = "coprocessor 15"
                }
                if (bad == "" && base ~ /^mvn/ && operands ~ /^r[0-9]+, #[0-9]+$/) {
                    last_mvn = operands; sub(/,.*/, "", last_mvn)
                    next
                }
                if (bad == "" && last_mvn != "" && base ~ /^sub/ && \
                    operands ~ ("^" last_mvn ", " last_mvn ", #61440"))
                    bad = "the user helper address, built"
            }
            last_mvn = ""
            if (bad != "" && ++found <= 20) printf "%s: %s: %s %s (%s)\n", file, fn, insn, operands, bad
        }' "$listing")"
    if [ -n "$findings" ]; then
        echo "$findings"
        status=1
    fi
    calls="$("$nm" -u "$file" 2>/dev/null | awk '$NF ~ /^__(sync|atomic)_/ { print $NF }' | sort -u)"
    if [ -n "$calls" ]; then
        echo "$file: calls $(paste -sd' ' <<<"$calls")"
        status=1
    fi
done
exit $status
