#!/usr/bin/env bash
# Runs a Windows program under wine64 (Debian keeps it in /usr/lib/wine) in
# the project's private, throw-away wine prefix (VELMARINO_WINEPREFIX, default
# /tmp/velmarino-wine-$UID). The prefix is made on first use;
# scripts/wine_stop.sh ends its wineserver and removes it.
set -euo pipefail

export WINEPREFIX=${VELMARINO_WINEPREFIX:-/tmp/velmarino-wine-$(id -u)}
export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installers: the prefix is for console and GUI test programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1 || true
fi

exec /usr/lib/wine/wine64 "$@"
