#!/bin/bash
# Started from PortMaster's ports menu (ArkOS, ROCKNIX, AmberELEC, muOS, Knulli
# and others), beside the folder dravilune/. PortMaster's control folder gives
# the firmware's side: control.txt (directory, get_controls, device_info.txt
# with DEVICE_ARCH and DISPLAY_ORIENTATION), then mod_$CFW_NAME.txt where the
# firmware has one (pm_platform_helper), funcs.txt (pm_finish). The program
# for DEVICE_ARCH (static: no libraries of the firmware's are needed) runs in
# $GAMEDIR on the configuration there, its output in $GAMEDIR/log.txt; it reads
# the pad itself, so no gptokeyb is started. HOME stays as the firmware set it.
#
# Where the firmware reports a turned panel (DISPLAY_ORIENTATION 1, 2 or 3,
# counted as the framebuffer console counts its rotate: 1 the picture turned
# clockwise, 2 upside down, 3 counter-clockwise) the program runs on
# dravilune-rotateN.ini, N the counter-clockwise turn that undoes it (270, 180
# or 90): a copy of dravilune.ini with rotate=N in [GENERAL], written when it is
# not there and used as it is from then on, so that dravilune.ini is never
# changed. Delete it to have it written again from dravilune.ini.
# Written for bash, as PortMaster runs its ports, and for any POSIX sh.

XDG_DATA_HOME=${XDG_DATA_HOME:-$HOME/.local/share}

if [ -d "/opt/system/Tools/PortMaster/" ]; then
    controlfolder="/opt/system/Tools/PortMaster"
elif [ -d "/opt/tools/PortMaster/" ]; then
    controlfolder="/opt/tools/PortMaster"
elif [ -d "$XDG_DATA_HOME/PortMaster/" ]; then
    controlfolder="$XDG_DATA_HOME/PortMaster"
else
    controlfolder="/roms/ports/PortMaster"
fi

# shellcheck source=/dev/null
. "$controlfolder/control.txt"
# shellcheck source=/dev/null
[ -f "$controlfolder/mod_${CFW_NAME}.txt" ] && . "$controlfolder/mod_${CFW_NAME}.txt"
get_controls

# shellcheck disable=SC2154 # directory comes from control.txt
GAMEDIR="/$directory/ports/dravilune"
cd "$GAMEDIR" || exit 1
exec >"$GAMEDIR/log.txt" 2>&1

case "$DEVICE_ARCH" in
aarch64 | arm64) program=dravilune.aarch64 ;;
armhf | armv7l | armv8l) program=dravilune.armhf ;;
*) program="" ;;
esac
if [ -z "$program" ] || [ ! -x "$program" ]; then
    echo "No program for DEVICE_ARCH=$DEVICE_ARCH here: aarch64 and armhf are"
    pm_finish
    exit 1
fi

config=dravilune.ini
case "$DISPLAY_ORIENTATION" in
1) rotate=270 ;;
2) rotate=180 ;;
3) rotate=90 ;;
*) rotate="" ;;
esac
if [ -n "$rotate" ]; then
    config="dravilune-rotate$rotate.ini"
    if [ ! -f "$config" ]; then
        if ! awk -v rotate="$rotate" '
            /^\[/ { general = ($0 ~ /^\[GENERAL\][[:space:]]*$/) }
            general && /^rotate[[:space:]]*=/ { next }
            { print }
            /^\[GENERAL\][[:space:]]*$/ { print "rotate=" rotate }
        ' dravilune.ini >"$config.new" || ! mv "$config.new" "$config"; then
            echo "$config could not be written"
            rm -f "$config.new"
            pm_finish
            exit 1
        fi
        echo "The panel is turned (DISPLAY_ORIENTATION=$DISPLAY_ORIENTATION): $config written" \
            "from dravilune.ini with rotate=$rotate"
    fi
fi

# The program finds the display itself (a compositor's socket, the
# framebuffer, bare KMS, in that order); a driver the firmware names in
# SDL_VIDEODRIVER is taken as given.
SDL_FBDEV="${SDL_FBDEV:-/dev/fb0}"
export SDL_FBDEV
# Under a compositor the window's app id is the program's file name: the
# firmware's helper (ROCKNIX's) makes the window of that app id full screen.
SDL_VIDEO_WAYLAND_WMCLASS="${SDL_VIDEO_WAYLAND_WMCLASS:-$program}"
export SDL_VIDEO_WAYLAND_WMCLASS

echo "Starting $GAMEDIR/$program $config (DEVICE_ARCH=$DEVICE_ARCH, CFW_NAME=$CFW_NAME)"
# pm_platform_helper comes from the firmware's mod file, where it has one.
command -v pm_platform_helper >/dev/null 2>&1 && pm_platform_helper "$GAMEDIR/$program"
"./$program" "$config"
status=$?
echo "The program ended with status $status"
sync
pm_finish
exit $status
