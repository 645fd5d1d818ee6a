#!/usr/bin/env bash
# Cross-builds the Windows x64 plug-in, the headless host (VelmarinoHost.exe)
# and the tests with Debian's MinGW-w64 against JUCE 7.0.12 (JUCE 8 refuses
# MinGW), and writes into dist/:
#   Velmarino-<version>-win64.zip          the VST3 bundle and the CLAP file,
#                                          the licence, the third-party notice
#                                          and the user guide
#   Velmarino-<version>-win64-setup.exe    the installer (packaging/windows/)
#   VELMARINO_WIN_BUILD_DIR  build folder (default build-win)
#   VELMARINO_THIRD_PARTY    where JUCE-7.0.12(.tar.gz) lies (see juce_source.sh)
# scripts/test_windows.sh runs the tests under wine.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_dependencies.sh windows

build_dir=${VELMARINO_WIN_BUILD_DIR:-build-win}
tree=$(scripts/juce_source.sh 7.0.12 "$build_dir")

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
    -DVELMARINO_JUCE_SOURCE_DIR="$tree" -DVELMARINO_BUILD_BENCHMARKS=OFF \
    ${VELMARINO_WIN_CMAKE_ARGS:-}
cmake --build "$build_dir"

version=$(scripts/version.sh)
bundle="$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3"
[ -f "$bundle/Contents/x86_64-win/Velmarino.vst3" ] || { echo "build_windows: no bundle at $bundle" >&2; exit 1; }
clap_file="$build_dir/Velmarino_artefacts/Release/CLAP/Velmarino.clap"
[ -f "$clap_file" ] || { echo "build_windows: no CLAP plug-in at $clap_file" >&2; exit 1; }

# The installer's icon and pictures, made from the logo, and the licence and
# the notice as Windows text files (Debian's interpreter: python3-pil is
# installed for it).
installer_files="$build_dir/installer-files"
rm -rf "$installer_files"
/usr/bin/python3 scripts/make_windows_installer_files.py "$installer_files"

# The documents every Windows artefact carries: the licence and the
# third-party notice as Windows text files, and the user guide as HTML with
# its pictures.
documents="$build_dir/documents"
rm -rf "$documents"
mkdir -p "$documents"
cp "$installer_files/LICENSE.txt" "$installer_files/THIRD_PARTY_NOTICES.txt" "$documents/"
scripts/render_user_guide.sh "$documents" >/dev/null

mkdir -p dist
zip_file="$PWD/dist/Velmarino-$version-win64.zip"
rm -f "$zip_file"
(cd "$(dirname "$bundle")" && zip -qr "$zip_file" Velmarino.vst3)
(cd "$(dirname "$clap_file")" && zip -q "$zip_file" Velmarino.clap)
(cd "$documents" && zip -qr "$zip_file" .)
echo "Windows x64 VST3 and CLAP: $zip_file"

# The version resource wants four numbers.
IFS=. read -r major minor patch build <<< "$version"
installer="$PWD/dist/Velmarino-$version-win64-setup.exe"
makensis -V2 -WX -DVERSION="$version" -DFILE_VERSION="$major.${minor:-0}.${patch:-0}.${build:-0}" \
    -DBUNDLE_DIR="$(realpath "$bundle")" -DCLAP_FILE="$(realpath "$clap_file")" -DDOCS_DIR="$(realpath "$documents")" \
    -DFILES_DIR="$(realpath "$installer_files")" -DOUTPUT_FILE="$installer" \
    packaging/windows/Velmarino.nsi
echo "Windows x64 installer: $installer"
