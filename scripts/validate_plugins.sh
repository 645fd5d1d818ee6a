#!/usr/bin/env bash
# Runs both VST3 validators on built Linux bundles: Tracktion's pluginval at
# strictness 10 (with Steinberg's validator as one of its tests) and
# Steinberg's vst3-validator in extensive mode; and checks the LV2 bundle:
# sord_validate against the LV2 schemas, its URI, data and ports as lilv's
# lv2ls and lv2info show them (scripts/validate_lv2_bundle.py). Any failure
# fails the run.
#   scripts/validate_plugins.sh [BUILD_DIR...]   (default: build)
#   VELMARINO_VALIDATORS  folder of the two validators (default ../shared/tools)
set -euo pipefail
cd "$(dirname "$0")/.."

# xvfb-run, the libraries the validators load and the LV2 tools come with the
# build's packages.
scripts/install_dependencies.sh

tools=$(cd "${VELMARINO_VALIDATORS:-../shared/tools}" && pwd)
export VELMARINO_VST3_VALIDATOR="$tools/vst3-validator"
[ "$#" -gt 0 ] || set -- build

status=0
for build_dir in "$@"; do
    bundle="$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3"
    [ -d "$bundle" ] || { echo "validate_plugins: no bundle at $bundle" >&2; exit 1; }
    log_dir="$build_dir/validation"
    mkdir -p "$log_dir"

    echo "== pluginval (strictness 10): $bundle"
    if xvfb-run -a -s "-screen 0 1280x1024x24" "$tools/pluginval" --strictness-level 10 \
            --vst3validator "$PWD/scripts/vst3_validator_on_bundle.sh" --output-dir "$log_dir" --validate "$bundle" \
            > "$log_dir/pluginval.log" 2>&1; then
        echo "passed"
    else
        echo "FAILED (log: $log_dir/pluginval.log)" >&2
        tail -40 "$log_dir/pluginval.log" >&2
        status=1
    fi

    echo "== vst3-validator -e: $bundle"
    if "$tools/vst3-validator" -e "$bundle" > "$log_dir/vst3-validator.log" 2>&1; then
        echo "passed"
    else
        echo "FAILED (log: $log_dir/vst3-validator.log)" >&2
        tail -40 "$log_dir/vst3-validator.log" >&2
        status=1
    fi

    lv2_bundle="$build_dir/Velmarino_artefacts/Release/LV2/Velmarino.lv2"
    echo "== LV2 data: $lv2_bundle"
    if [ -d "$lv2_bundle" ] && python3 scripts/validate_lv2_bundle.py "$lv2_bundle" > "$log_dir/lv2.log" 2>&1; then
        echo "passed"
    else
        echo "FAILED (log: $log_dir/lv2.log)" >&2
        cat "$log_dir/lv2.log" >&2 2>/dev/null || echo "validate_plugins: no LV2 bundle at $lv2_bundle" >&2
        status=1
    fi
done
exit "$status"
