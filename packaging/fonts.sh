#!/bin/bash
# The console fonts the bundles carry, from Debian's packages fetched through
# an apt of the build folder's own (tools/private_apt.sh), laid out in
# build-fonts/share/:
#   fonts/      Terminus at six sizes (PSF with its Unicode table, from
#               console-setup-linux) and unifont.psf, the fallback for what
#               Terminus lacks: xfonts-unifont's glyphs one cell wide
#               (tools/narrow_psf.py); all uncompressed, as the
#               self-contained programs read no gzip
#   licenses/   the packages' copyright files (console-setup-linux's are in
#               keyboard-configuration, the fonts' in copyright.fonts)
# Usage: packaging/fonts.sh   (prints the folder made)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/.." && pwd)"
# shellcheck source=../tools/bounded.sh
. "$root/tools/bounded.sh"
# shellcheck source=../tools/private_apt.sh
. "$root/tools/private_apt.sh"

out="$root/build-fonts"
share="$out/share"
terminus=(Uni2-Terminus12x6 Uni2-Terminus16 Uni2-Terminus20x10 Uni2-Terminus24x12
    Uni2-Terminus28x14 Uni2-Terminus32x16)
# The bold variants of those sizes (12x6 has none), for bold cells; from the same package.
terminus_bold=(Uni2-TerminusBold16 Uni2-TerminusBold20x10 Uni2-TerminusBold24x12
    Uni2-TerminusBold28x14 Uni2-TerminusBold32x16)
packages=(console-setup-linux keyboard-configuration xfonts-unifont)

mkdir -p "$out/debs"
missing=()
for p in "${packages[@]}"; do
    compgen -G "$out/debs/${p}_*.deb" >/dev/null || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    # Fonts are of every architecture: any one's lists hold them.
    private_apt_init "$out/apt" armhf >&2
    (cd "$out/debs" && papt_download "$out/apt" "${missing[@]}" >&2) || {
        echo "The font packages ${missing[*]} could not be downloaded" >&2
        exit 1
    }
fi

rm -rf "$out/unpacked" "$share"
mkdir -p "$out/unpacked" "$share/fonts" "$share/licenses"
for p in "${packages[@]}"; do
    deb="$(compgen -G "$out/debs/${p}_*.deb" | head -n 1)"
    dpkg-deb -x "$deb" "$out/unpacked/$p"
done
doc="$out/unpacked/keyboard-configuration/usr/share/doc/keyboard-configuration"
cp "$doc/copyright" "$share/licenses/console-setup.copyright"
gzip -dc "$doc/copyright.fonts.gz" >"$share/licenses/console-setup-fonts.copyright"
cp "$out/unpacked/xfonts-unifont/usr/share/doc/xfonts-unifont/copyright" \
    "$share/licenses/xfonts-unifont.copyright"
for f in "${terminus[@]}" "${terminus_bold[@]}"; do
    gzip -dc "$out/unpacked/console-setup-linux/usr/share/consolefonts/$f.psf.gz" \
        >"$share/fonts/$f.psf"
done
"$root/tools/narrow_psf.py" "$out/unpacked/xfonts-unifont/usr/share/fonts/X11/misc/unifont.pcf.gz" \
    "$share/fonts/unifont.psf" >&2
chmod 644 "$share"/fonts/* "$share"/licenses/*
echo "$share"
