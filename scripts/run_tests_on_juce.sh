#!/usr/bin/env bash
# Builds everything against a given JUCE and runs the whole suite, as
# scripts/run_tests.sh does for Debian's packaged JUCE:
#   scripts/run_tests_on_juce.sh 8.0.12          (a version from VELMARINO_THIRD_PARTY)
#   scripts/run_tests_on_juce.sh /path/to/JUCE   (any JUCE source tree)
# The build folder is build-juce-<version> unless VELMARINO_BUILD_DIR says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."

framework=${1:?usage: run_tests_on_juce.sh VERSION|JUCE_TREE}

if [ -f "$framework/CMakeLists.txt" ]; then
    tree=$(cd "$framework" && pwd)
    version=$(basename "$tree")
    version=${version#JUCE-}
    build_dir=${VELMARINO_BUILD_DIR:-build-juce-$version}
else
    version=$framework
    build_dir=${VELMARINO_BUILD_DIR:-build-juce-$version}
    tree=$(scripts/juce_source.sh "$version" "$build_dir")
fi

echo "== JUCE $version from $tree, in $build_dir"
VELMARINO_BUILD_DIR=$build_dir VELMARINO_CMAKE_ARGS="-DVELMARINO_JUCE_SOURCE_DIR=$tree" scripts/run_tests.sh
