#!/bin/sh
# Runs a Qt Test program for Windows under Wine in a prefix of its own, made on first use, set
# to a Windows version, a display resolution and the apps' light or dark mode:
#   wine_setting.sh PREFIX VERSION(10|11) DPI LIGHT(1|0) PROGRAM [ARGUMENT...]
# The program reads the setting from TOVRELIN_WINDOWS_VERSION, TOVRELIN_DPI, TOVRELIN_LIGHT.
# Its log is printed here: Qt for Windows writes a log meant for stdout to the debugger when
# stdout is no console.
set -eu
prefix=$1 version=$2 dpi=$3 light=$4
shift 4
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export TOVRELIN_WINDOWS_VERSION="$version" TOVRELIN_DPI="$dpi" TOVRELIN_LIGHT="$light"
# TOVRELIN_LATIN_FONTS_ONLY=1: Wine offers DejaVu alone, as a Windows without Chinese fonts.
if [ "${TOVRELIN_LATIN_FONTS_ONLY:-0}" = 1 ]; then
    mkdir -p "$prefix"
    printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
        /usr/share/fonts/truetype/dejavu "$prefix/fontconfig-cache" >"$prefix/fonts.conf"
    export FONTCONFIG_FILE="$prefix/fonts.conf"
fi
if [ ! -f "$prefix/.tovrelin-ready" ]; then
    find "$prefix" -mindepth 1 -maxdepth 1 ! -name fonts.conf -exec rm -rf {} + 2>/dev/null || true
    wineboot --init >/dev/null 2>&1
    wine winecfg -v win10 >/dev/null 2>&1
    # Wine (8) has no Windows 11 of its own: Windows 11 is Windows 10 from build 22000 on,
    # which is what programs, Qt among them, compare.
    build=19045
    [ "$version" = 11 ] && build=22631
    for value in CurrentBuildNumber CurrentBuild; do
        wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion' /v "$value" \
            /t REG_SZ /d "$build" /f >/dev/null 2>&1
    done
    wineserver --wait || true
    touch "$prefix/.tovrelin-ready"
fi
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
wine reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize' \
    /v AppsUseLightTheme /t REG_DWORD /d "$light" /f >/dev/null 2>&1
# A new server, so that every process reads the setting afresh.
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
wine "$@" -o "Z:$log,txt" || status=$?
cat "$log"
wineserver --kill 2>/dev/null || true
wineserver --wait 2>/dev/null || true
exit $status
