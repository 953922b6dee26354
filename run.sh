#!/bin/bash
# Installs what is missing, builds, and starts dravilune on the shipped configuration.
set -euo pipefail
cd "$(dirname "$0")"
tools/install_deps.sh run
# build/ is shared with test.sh: every option is named, so whichever ran
# before, its cache decides nothing here.
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DDRAVILUNE_SANITIZE=OFF \
    -DDRAVILUNE_TESTS=OFF -DDRAVILUNE_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target dravilune
if [ -z "${DISPLAY:-}" ]; then
    echo "No display (DISPLAY is not set). To run it in a virtual X server:"
    echo "  sudo apt-get install -y xvfb"
    echo "  Xvfb :1 -screen 0 640x480x24 & DISPLAY=:1 ./run.sh"
    exit 1
fi
cd data
exec ../build/dravilune dravilune.ini
