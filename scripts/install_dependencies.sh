#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need (Debian 12, as root
# or through sudo). Packages already present are left alone.
#   install_dependencies.sh           the Linux build, tests and sanitizers
#   install_dependencies.sh windows   also the Windows cross build and wine
#   install_dependencies.sh release   also the Linux package, its checks and the user guide's tools
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config ccache git
    juce-modules-source juce-tools
    libasound2-dev libfreetype-dev libfontconfig1-dev libx11-dev libxcomposite-dev
    libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev libxtst-dev
    libgtest-dev libbenchmark-dev
    xvfb xauth python3 python3-mido python3-xlib
    sordi lv2-dev lilv-utils jalv jackd2 libjack-jackd2-dev
    clang-22 libclang-rt-22-dev llvm-22
)
if [ "${1:-}" = "windows" ]; then
    packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
               googletest wine wine64 zip nsis python3-pil fonts-dejavu-core)
fi
if [ "${1:-}" = "release" ]; then
    packages+=(dpkg-dev lintian python3-markdown python3-pil fonts-dejavu-core)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo_cmd apt-get update -qq
    $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
