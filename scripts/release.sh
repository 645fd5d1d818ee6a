#!/usr/bin/env bash
# Builds every artefact of a release into dist/ (emptied first) and lists it:
#   velmarino_<version>_amd64.deb             Linux package (/usr/lib/vst3, /usr/lib/lv2, /usr/lib/clap)
#   Velmarino-<version>-linux-x86_64.tar.gz   Linux VST3, LV2 and CLAP for ~/.vst3, ~/.lv2, ~/.clap
#   Velmarino-<version>-win64-setup.exe       Windows installer (VST3 and CLAP)
#   Velmarino-<version>-win64.zip             Windows VST3 and CLAP to copy by hand
#   SHA256SUMS                                their checksums (sha256sum -c SHA256SUMS)
# The version is the CMake project version (scripts/version.sh). Builds in
# build/ (Linux) and build-win/ (Windows); the tests are separate:
# scripts/test_linux_packages.sh and scripts/test_windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

version=$(scripts/version.sh)
started=$SECONDS

rm -rf dist
mkdir -p dist

scripts/install_dependencies.sh release
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
scripts/package_linux.sh build
scripts/build_windows.sh

artefacts=(
    "velmarino_${version}_amd64.deb"
    "Velmarino-$version-linux-x86_64.tar.gz"
    "Velmarino-$version-win64-setup.exe"
    "Velmarino-$version-win64.zip"
)
for artefact in "${artefacts[@]}"; do
    [ -s "dist/$artefact" ] || { echo "release: dist/$artefact was not made" >&2; exit 1; }
done
(cd dist && sha256sum "${artefacts[@]}" > SHA256SUMS)

echo
echo "Velmarino $version, built in $(( (SECONDS - started) / 60 )) min, in $PWD/dist:"
(cd dist && ls -l "${artefacts[@]}" SHA256SUMS | awk '{ printf "  %-48s %10s bytes\n", $9, $5 }')
