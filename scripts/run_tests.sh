#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test through CTest.
#   VELMARINO_BUILD_DIR   build folder (default build)
#   VELMARINO_CMAKE_ARGS  further CMake options, e.g. another JUCE tree
#                         (scripts/run_tests_on_juce.sh sets both)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh

build_dir=${VELMARINO_BUILD_DIR:-build}
read -r -a extra_cmake_args <<< "${VELMARINO_CMAKE_ARGS:-}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${extra_cmake_args[@]}"
cmake --build "$build_dir"

# The GUI tests and the window snapshots need an X display.
if [ -z "${DISPLAY:-}" ]; then
    source scripts/xvfb.sh
    start_private_xvfb
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
fi

ctest --test-dir "$build_dir" --output-on-failure -j2
