#!/bin/sh
# Started from a handheld firmware's applications or ports folder. The program
# runs in its own folder, where it finds dravilune.ini and background.png,
# starts ./selector and leaves its screenshots; it draws on the framebuffer
# unless the environment names another driver or device. Its status is passed on.
cd "$(dirname "$0")" || exit 1
SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-fbcon}"
SDL_FBDEV="${SDL_FBDEV:-/dev/fb0}"
export SDL_VIDEODRIVER SDL_FBDEV
exec ./dravilune dravilune.ini
