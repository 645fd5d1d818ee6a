#!/usr/bin/env bash
# Prints the product version: the CMake project version, the one place every
# artefact and file name takes it from.
set -euo pipefail
sed -n 's/^project(Velmarino VERSION \([0-9.]*\).*/\1/p' "$(dirname "$0")/../CMakeLists.txt"
