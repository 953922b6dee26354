#!/bin/bash
# The committed glyph tables are what tools/gen_fonts.py makes of the installed fonts.
# Usage: tests/tools/check_fonts_current.sh SOURCE_DIR
set -euo pipefail
source_dir="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
if ! python3 "$source_dir/tools/gen_fonts.py" -o "$out/terminal_fonts.inc" \
    --unicode-output "$out/unicode_fonts.inc" >"$out/log" 2>&1; then
    cat "$out/log" >&2
    exit 1
fi
for f in terminal_fonts.inc unicode_fonts.inc; do
    if ! cmp -s "$out/$f" "$source_dir/src/screen/$f"; then
        echo "src/screen/$f is not what tools/gen_fonts.py makes of the installed fonts:" >&2
        diff "$source_dir/src/screen/$f" "$out/$f" | head -20 >&2
        exit 1
    fi
done
