#!/usr/bin/env bash
# Steinberg's validator, as pluginval's --vst3validator runs it. For a bundle
# without a moduleinfo.json (Debian's JUCE 7.0.5 writes none) pluginval names
# the library inside the bundle (Contents/<arch>/X.so), while the validator
# accepts only the bundle folder: such a path is taken up to the bundle.
#   VELMARINO_VST3_VALIDATOR  the validator (default ../shared/tools/vst3-validator)
set -euo pipefail

validator=${VELMARINO_VST3_VALIDATOR:-$(dirname "$0")/../../shared/tools/vst3-validator}

args=()
for arg in "$@"; do
    if [[ "$arg" =~ ^(.*\.vst3)/Contents/[^/]+/[^/]+$ ]]; then
        arg=${BASH_REMATCH[1]}
    fi
    args+=("$arg")
done
exec "$validator" "${args[@]}"
