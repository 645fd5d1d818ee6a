#!/usr/bin/env bash
# Prints the path of a JUCE source tree of the given version, ready for
# -DVELMARINO_JUCE_SOURCE_DIR:
#   scripts/juce_source.sh VERSION BUILD_DIR
# VELMARINO_THIRD_PARTY (default ../shared/third_party, from the project root)
# holds either an unpacked tree JUCE-VERSION/ or the archive
# JUCE-VERSION.tar.gz; an archive is unpacked into BUILD_DIR/_deps once.
set -euo pipefail
cd "$(dirname "$0")/.."

version=${1:?usage: juce_source.sh VERSION BUILD_DIR}
build_dir=${2:?usage: juce_source.sh VERSION BUILD_DIR}
third_party=${VELMARINO_THIRD_PARTY:-../shared/third_party}

tree="$third_party/JUCE-$version"
archive="$third_party/JUCE-$version.tar.gz"

if [ -f "$tree/CMakeLists.txt" ]; then
    cd "$tree" && pwd
    exit 0
fi

if [ ! -f "$archive" ]; then
    echo "juce_source: neither $tree nor $archive exists (set VELMARINO_THIRD_PARTY)" >&2
    exit 1
fi

unpacked="$build_dir/_deps/JUCE-$version"
if [ ! -f "$unpacked/.unpacked" ]; then
    rm -rf "$unpacked"
    mkdir -p "$build_dir/_deps"
    tar -xzf "$archive" -C "$build_dir/_deps"
    [ -f "$unpacked/CMakeLists.txt" ] || { echo "juce_source: $archive did not unpack to JUCE-$version/" >&2; exit 1; }
    touch "$unpacked/.unpacked"
fi
cd "$unpacked" && pwd
