#!/usr/bin/env bash
# Ends the wineserver of the project's private wine prefix and removes the
# prefix (see scripts/wine_run.sh).
set -uo pipefail

export WINEPREFIX=${VELMARINO_WINEPREFIX:-/tmp/velmarino-wine-$(id -u)}
if [ -d "$WINEPREFIX" ]; then
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    rm -rf "$WINEPREFIX"
fi
exit 0
