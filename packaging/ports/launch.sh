#!/bin/sh
# Started from @MENU@.
# The program for this processor (uname -m: aarch64, or a 32-bit ARM) runs in
# @WHERE@ on dravilune.ini there, its output in log.txt there; its status is
# passed on. When the script ends the firmware shows its menu again.
cd "$(dirname "$0")@FOLDER@" || exit 1
case "$(uname -m)" in
aarch64 | arm64) program=dravilune.aarch64 ;;
armv7* | armv8l | armhf) program=dravilune.armhf ;;
*) program="" ;;
esac
if [ -z "$program" ] || [ ! -x "$program" ]; then
    echo "No program for this processor ($(uname -m)) here" >log.txt
    exit 1
fi
# The program finds the display itself (a compositor's socket, the
# framebuffer, bare KMS, in that order); a driver the firmware names in
# SDL_VIDEODRIVER is taken as given.
SDL_FBDEV="${SDL_FBDEV:-/dev/fb0}"
export SDL_FBDEV
"./$program" dravilune.ini >log.txt 2>&1
status=$?
sync
exit $status
