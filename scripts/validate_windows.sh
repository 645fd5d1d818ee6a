#!/usr/bin/env bash
# Runs both VST3 validators, built as Windows x64 programs, on a Windows bundle
# under wine, in the project's wine prefix (VELMARINO_WINEPREFIX, see
# scripts/wine_run.sh): Steinberg's validator.exe in extensive mode and
# Tracktion's pluginval.exe at strictness 10 with its editor tests. Either
# failing fails the run, with the validator's own output printed.
#   validate_windows.sh BUNDLE [LOG_DIR]
#     BUNDLE   the Velmarino.vst3 folder, as a Linux path or as a path in the
#              prefix (C:\Program Files\Common Files\VST3\Velmarino.vst3)
#     LOG_DIR  where the two logs go (default: a temporary folder, removed
#              when both passed)
#   VELMARINO_WINDOWS_VALIDATORS  folder of validator.exe and pluginval.exe
#                                 (default ../shared/tools/windows)
# pluginval's editor tests need an X display (DISPLAY), which must already have
# been set when the prefix was first booted.
set -euo pipefail
cd "$(dirname "$0")/.."

bundle=${1:?usage: validate_windows.sh BUNDLE [LOG_DIR]}
tools=$(cd "${VELMARINO_WINDOWS_VALIDATORS:-../shared/tools/windows}" && pwd)
[ -n "${DISPLAY:-}" ] || { echo "validate_windows: pluginval needs an X display (DISPLAY)" >&2; exit 1; }

if [ -n "${2:-}" ]; then
    log_dir=$2
    mkdir -p "$log_dir"
else
    log_dir=$(mktemp -d /tmp/velmarino-validation.XXXXXX)
fi

# A Linux path reaches the Windows programs through wine's Z: drive.
if [[ "$bundle" != [A-Za-z]:\\* ]]; then
    [ -d "$bundle" ] || { echo "validate_windows: no bundle at $bundle" >&2; exit 1; }
    bundle=$(scripts/wine_run.sh winepath -w "$(realpath "$bundle")" | tr -d '\r')
fi

status=0
run_validator() # NAME LOG COMMAND...
{
    local name=$1 log=$2
    shift 2
    local started=$SECONDS
    echo "== $name: $bundle"
    if scripts/wine_run.sh "$@" > "$log" 2>&1; then
        echo "passed ($(( SECONDS - started )) s)"
    else
        local code=$?
        echo "FAILED with exit code $code ($(( SECONDS - started )) s); $name's output ($log):" >&2
        cat "$log" >&2
        status=1
    fi
}

run_validator "validator.exe -e" "$log_dir/validator.log" "$tools/validator.exe" -e "$bundle"
# A large timeout rather than -1, with which pluginval prints its help and waits.
run_validator "pluginval.exe --strictness-level 10" "$log_dir/pluginval.log" \
    "$tools/pluginval.exe" --strictness-level 10 --timeout-ms 600000 --validate "$bundle"

[ "$status" -ne 0 ] || [ -n "${2:-}" ] || rm -rf "$log_dir"
exit "$status"
