#!/usr/bin/env bash
# Runs the Windows build's tests under wine64 (after scripts/build_windows.sh):
# the unit and GUI tests, the end-to-end tests of the Windows host on the
# Windows plug-in, and the installer (dist/Velmarino-<version>-win64-setup.exe)
# installed, used, validated and removed, by its pages too (pictures of each in
# <build>/installer-pages); then both VST3 validators on the
# built bundle (scripts/validate_windows.sh; the logs go into
# <build>/validation-windows). A private wine prefix is made for the run and
# removed afterwards, its wineserver stopped.
#   VELMARINO_WIN_BUILD_DIR   the Windows build folder (default build-win)
#   VELMARINO_REFERENCE_BUILD a Linux build folder whose host and plug-in must
#                             save the same state bytes (default build, if built)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh windows

build_dir=${VELMARINO_WIN_BUILD_DIR:-build-win}
reference=${VELMARINO_REFERENCE_BUILD:-build}
reference_host="$reference/tools/VelmarinoHost_artefacts/Release/VelmarinoHost"
reference_bundle="$reference/Velmarino_artefacts/Release/VST3/Velmarino.vst3"
installer="$PWD/dist/Velmarino-$(scripts/version.sh)-win64-setup.exe"
[ -f "$installer" ] || { echo "test_windows: no $installer; run scripts/build_windows.sh first" >&2; exit 1; }
test_settings=(-DVELMARINO_WINDOWS_INSTALLER="$installer")
if [ -x "$reference_host" ] && [ -d "$reference_bundle" ]; then
    test_settings+=(-DVELMARINO_REFERENCE_HOST="$PWD/$reference_host"
                    -DVELMARINO_REFERENCE_BUNDLE="$PWD/$reference_bundle")
fi
cmake -S . -B "$build_dir" "${test_settings[@]}" >/dev/null

# Pictures of every installer and uninstaller page, as the installer test
# clicks through them.
export VELMARINO_INSTALLER_PAGES_DIR=$PWD/$build_dir/installer-pages
export VELMARINO_WINEPREFIX=${VELMARINO_WINEPREFIX:-$(mktemp -d /tmp/velmarino-wine.XXXXXX)}
trap 'scripts/wine_stop.sh' EXIT

# Wine draws windows through X: the GUI tests need a display.
if [ -z "${DISPLAY:-}" ]; then
    source scripts/xvfb.sh
    start_private_xvfb
    trap 'scripts/wine_stop.sh; kill $xvfb_pid 2>/dev/null || true' EXIT
fi

# Make the prefix once, before tests start in parallel, and keep its
# wineserver running until the end rather than shutting the prefix down and
# starting it again whenever no test program runs for a moment.
mkdir -p "$VELMARINO_WINEPREFIX"
WINEPREFIX=$VELMARINO_WINEPREFIX wineserver -p
scripts/wine_run.sh cmd /c exit >/dev/null 2>&1 || true

# On a loaded machine wine now and then kills (SIGKILL) a test program while it
# exits, after it has passed, or leaves its process standing after its last
# line until CTest's timeout ends it. Tests that failed only that way (a kill,
# or a timeout after the program printed that it passed) run once more; any
# other failure stands.
passed_before_timeout()
{
    # $1: the run's log, $2: the test's name
    awk -v name="$2" '
        $0 ~ /Test +#[0-9]+: / && index($0, " " name " ") && index($0, "***Timeout") { inside = 1; next }
        inside && ($0 ~ /Test +#[0-9]+: / || $0 ~ /^ *Start +[0-9]+: /) { inside = 0 }
        inside && index($0, "[  PASSED  ]") { found = 1 }
        END { exit found ? 0 : 1 }' "$1"
}

run_tests()
{
    local log failed line name
    log=$(mktemp)
    if ctest --test-dir "$build_dir" --output-on-failure -j2 2>&1 | tee "$log"; [ "${PIPESTATUS[0]}" -eq 0 ]; then
        rm -f "$log"
        return 0
    fi
    failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^\s+[0-9]+ - ' || true)
    if [ -z "$failed" ]; then
        rm -f "$log"
        return 1
    fi
    while IFS= read -r line; do
        name=$(echo "$line" | sed -E 's/^\s+[0-9]+ - (.*) \([^)]*\)$/\1/')
        case "$line" in
            *"(Subprocess killed)") ;;
            *"(Timeout)") passed_before_timeout "$log" "$name" || { rm -f "$log"; return 1; } ;;
            *) rm -f "$log"; return 1 ;;
        esac
    done <<< "$failed"
    rm -f "$log"
    echo "test_windows: wine killed these test programs, or left them standing, after they passed; running them once more:"
    echo "$failed"
    ctest --test-dir "$build_dir" --output-on-failure --rerun-failed
}

status=0
run_tests || status=1
# The installed bundle is validated by e2e_windows_installer, in its own prefix.
scripts/validate_windows.sh "$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3" \
    "$build_dir/validation-windows" || status=1
exit "$status"
