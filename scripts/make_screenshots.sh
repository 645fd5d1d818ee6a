#!/usr/bin/env bash
# Pictures of the plug-in window for the user guide, at both window sizes,
# with numbered callouts at the controls' real places:
#   make_screenshots.sh OUTPUT_DIR [BUILD_DIR]
# writes OUTPUT_DIR/window-compact.png and OUTPUT_DIR/window-large.png
# (docs/images holds the committed ones: scripts/make_screenshots.sh docs/images).
#
# The window is the real plug-in, loaded through VST3 by the project's host
# (`snapshot`) with a demo pattern restored; the controls' bounds come from the
# same editor built by VelmarinoEditorBounds. Fails when a control named in a
# callout is missing, when a control has no callout, when the two pictures of
# the window disagree, or when the guide's table of controls does not match
# the numbers (scripts/screenshot_callouts.py).
set -euo pipefail
cd "$(dirname "$0")/.."

output_dir=${1:?usage: make_screenshots.sh OUTPUT_DIR [BUILD_DIR]}
build_dir=${2:-build}

scripts/install_dependencies.sh release
[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target Velmarino_VST3 VelmarinoHost VelmarinoEditorBounds

host="$build_dir/tools/VelmarinoHost_artefacts/Release/VelmarinoHost"
bounds="$build_dir/tools/VelmarinoEditorBounds"
bundle="$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3"

work=$(mktemp -d)
xvfb_pid=""
cleanup()
{
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

source scripts/xvfb.sh
start_private_xvfb

mkdir -p "$output_dir"
/usr/bin/python3 scripts/screenshot_callouts.py demo-state "$work/demo-state.bin"

for size in compact large; do
    "$host" snapshot "$bundle" "$work/$size-snapshot.png" --size "$size" --state "$work/demo-state.bin" >/dev/null
    "$bounds" "$work/$size-bounds.json" --size "$size" --state "$work/demo-state.bin" --png "$work/$size-painted.png" >/dev/null
    /usr/bin/python3 scripts/screenshot_callouts.py draw "$work/$size-snapshot.png" "$work/$size-bounds.json" \
        "$work/$size-painted.png" docs/user-guide.md "$output_dir/window-$size.png"
done

# The committed pictures should show the window as it is now.
if [ "$(cd "$output_dir" && pwd)" != "$PWD/docs/images" ]; then
    for size in compact large; do
        cmp -s "$output_dir/window-$size.png" "docs/images/window-$size.png" ||
            echo "make_screenshots: note: docs/images/window-$size.png differs from the window as it is now;" \
                 "run scripts/make_screenshots.sh docs/images"
    done
fi
