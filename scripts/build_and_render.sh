#!/usr/bin/env bash
# Installs what is missing, builds the plug-in (Release), installs the .vst3
# bundle into the user's VST3 folder and renders two loops of a fresh
# instance's pattern at 120 bpm through the headless host.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh

build_dir=${VELMARINO_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target Velmarino_VST3 VelmarinoHost

vst3_dir="$HOME/.vst3"
mkdir -p "$vst3_dir"
rm -rf "$vst3_dir/Velmarino.vst3"
cp -R "$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3" "$vst3_dir/"
echo "Installed $vst3_dir/Velmarino.vst3"

# The main job: the installed plug-in, loaded through VST3 by the project's own
# host, plays two loops of the random pattern a fresh instance starts with.
host="$build_dir/tools/VelmarinoHost_artefacts/Release/VelmarinoHost"
output_dir=${VELMARINO_RENDER_DIR:-$PWD/renders}
mkdir -p "$output_dir"
wav="$output_dir/velmarino-$(date +%Y%m%d-%H%M%S).wav"
"$host" render "$vst3_dir/Velmarino.vst3" "$wav" --bpm 120 --loops 2 --bits 24 >/dev/null
echo "Rendered two loops at 120 bpm: $wav"
