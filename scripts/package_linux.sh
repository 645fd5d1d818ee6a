#!/usr/bin/env bash
# Packs a Linux build of the plug-in for musicians, into dist/:
#   velmarino_<version>_amd64.deb               the VST3 bundle in /usr/lib/vst3, the
#                                               LV2 bundle in /usr/lib/lv2, the CLAP
#                                               file in /usr/lib/clap, the guide,
#                                               copyright and changelog in
#                                               /usr/share/doc/velmarino
#   Velmarino-<version>-linux-x86_64.tar.gz     the three formats, for ~/.vst3, ~/.lv2
#                                               and ~/.clap, with the licence, the
#                                               third-party notice and the guide
#                                               beside them
#
#   package_linux.sh [BUILD_DIR]    BUILD_DIR defaults to build/ (configured and the
#                                   plug-in built there when needed)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
version=$(scripts/version.sh)
dist=dist
maintainer="Quenbar <packages@quenbar.invalid>"

scripts/install_dependencies.sh release

[ -f "$build_dir/build.ninja" ] || cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target Velmarino_VST3 Velmarino_LV2 Velmarino_CLAP
bundle="$build_dir/Velmarino_artefacts/Release/VST3/Velmarino.vst3"
[ -f "$bundle/Contents/x86_64-linux/Velmarino.so" ] || { echo "package_linux: no plug-in in $bundle" >&2; exit 1; }
lv2_bundle="$build_dir/Velmarino_artefacts/Release/LV2/Velmarino.lv2"
[ -f "$lv2_bundle/manifest.ttl" ] && [ -n "$(find "$lv2_bundle" -maxdepth 1 -name '*.so')" ] \
    || { echo "package_linux: no LV2 plug-in in $lv2_bundle" >&2; exit 1; }
clap_file="$build_dir/Velmarino_artefacts/Release/CLAP/Velmarino.clap"
[ -f "$clap_file" ] || { echo "package_linux: no CLAP plug-in at $clap_file" >&2; exit 1; }

changelog_version=$(dpkg-parsechangelog -l packaging/linux/changelog -S Version)
if [ "$changelog_version" != "$version" ]; then
    echo "package_linux: packaging/linux/changelog starts at $changelog_version, the product is $version;" \
         "add an entry for $version" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dist"

# The shipped plug-ins: the built ones with their libraries' symbol tables
# removed, as Debian ships libraries (the code is the same).
strip_options=(--strip-unneeded --remove-section=.comment --remove-section=.note)
stage_bundle()
{
    local source=$1 target=$2
    cp -R "$source" "$target"
    find "$target" -name '*.so' -exec strip "${strip_options[@]}" {} +
    find "$target" -type d -exec chmod 0755 {} +
    find "$target" -type f -exec chmod 0644 {} +
}
# A CLAP plug-in is one library file, named .clap.
stage_clap()
{
    local source=$1 target=$2
    cp "$source" "$target"
    strip "${strip_options[@]}" "$target"
    chmod 0644 "$target"
}

guide="$work/guide"
scripts/render_user_guide.sh "$guide" >/dev/null

#------------------------------------------------------------------------------
# .deb
root="$work/deb"
doc="$root/usr/share/doc/velmarino"
mkdir -p "$root/DEBIAN" "$root/usr/lib/vst3" "$root/usr/lib/lv2" "$root/usr/lib/clap" "$doc" "$root/usr/share/doc-base"
stage_bundle "$bundle" "$root/usr/lib/vst3/Velmarino.vst3"
stage_bundle "$lv2_bundle" "$root/usr/lib/lv2/Velmarino.lv2"
stage_clap "$clap_file" "$root/usr/lib/clap/Velmarino.clap"
cp packaging/linux/copyright "$doc/copyright"
gzip -9n -c packaging/linux/changelog > "$doc/changelog.gz"
cp "$guide/user-guide.html" "$doc/"
[ -d "$guide/images" ] && cp -R "$guide/images" "$doc/images"
cp packaging/linux/doc-base "$root/usr/share/doc-base/velmarino-user-guide"
find "$root/usr" -type d -exec chmod 0755 {} +
find "$root/usr" -type f -exec chmod 0644 {} +

# The libraries the plug-in links against, as dpkg-shlibdeps finds them, and
# those its window loads at run time (the framework opens the X11 libraries
# with dlopen, so no tool can see them in the library's headers).
mkdir -p "$work/shlibs/debian"
printf 'Source: velmarino\n\nPackage: velmarino\nArchitecture: amd64\n' > "$work/shlibs/debian/control"
linked=$(cd "$work/shlibs" && dpkg-shlibdeps -O $(find "$root/usr/lib" -name '*.so' -o -name '*.clap' | sort) \
         | sed -n 's/^shlibs:Depends=//p')
[ -n "$linked" ] || { echo "package_linux: dpkg-shlibdeps found no dependency" >&2; exit 1; }
loaded="libx11-6, libxcursor1, libxext6, libxinerama1, libxrandr2, libxss1"

installed_size=$(du -sk --apparent-size "$root/usr" | cut -f1)
cat > "$root/DEBIAN/control" <<EOF
Package: velmarino
Version: $version
Architecture: amd64
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $linked, $loaded
Section: sound
Priority: optional
Description: step-pattern generator and synthesiser (VST3, LV2 and CLAP instrument)
 Velmarino is a VST3, LV2 and CLAP instrument plug-in for music hosts (digital
 audio workstations). Each instance holds a looping pattern of melody and bass
 notes on a 16th-note step grid, generated at random on a scale and key,
 reshaped and edited on a piano roll, and played in time with the host
 through its own four-voice synthesiser. Patterns export as Standard MIDI
 Files that can be dragged onto a host track.
 .
 The plug-in is installed into /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap,
 the folders Linux VST3, LV2 and CLAP hosts scan; the user guide is in
 /usr/share/doc/velmarino/user-guide.html.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) > "$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb="$dist/velmarino_${version}_amd64.deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "Package: $deb"

#------------------------------------------------------------------------------
# Tarball for ~/.vst3, ~/.lv2 and ~/.clap: the plug-in in each format, and
# beside them what a user reads.
name="Velmarino-$version-linux-x86_64"
top="$work/tar/$name"
mkdir -p "$top"
stage_bundle "$bundle" "$top/Velmarino.vst3"
stage_bundle "$lv2_bundle" "$top/Velmarino.lv2"
stage_clap "$clap_file" "$top/Velmarino.clap"
cp LICENSE THIRD_PARTY_NOTICES.md "$top/"
cp "$guide/user-guide.html" "$top/"
[ -d "$guide/images" ] && cp -R "$guide/images" "$top/images"
cat > "$top/INSTALL.txt" <<EOF
Velmarino $version, VST3, LV2 and CLAP instrument for 64-bit Linux.

The plug-in comes in three formats; install the one your host loads, or all:

- Velmarino.vst3 (a folder) goes into ~/.vst3:

    mkdir -p ~/.vst3 && cp -R Velmarino.vst3 ~/.vst3/

- Velmarino.lv2 (a folder) goes into ~/.lv2:

    mkdir -p ~/.lv2 && cp -R Velmarino.lv2 ~/.lv2/

- Velmarino.clap (a single file) goes into ~/.clap:

    mkdir -p ~/.clap && cp Velmarino.clap ~/.clap/

Then let your host scan its plug-ins again. Which format to pick:

- Bitwig Studio and REAPER: CLAP (they load VST3 too).
- Ardour: LV2 (its own format; it loads VST3 too).
- Qtractor as Debian and Ubuntu build it: CLAP or LV2 (it has no VST3).
- Other hosts: VST3 if they load it, else LV2.
- Carla loads all three (CLAP from its version 2.5 on).

The formats are the same instrument and keep the same pattern in a project,
but a host treats them as different plug-ins: a project made with one format
keeps using that one.

The user guide is user-guide.html. Velmarino is free software under the GNU
General Public License, version 3 (LICENSE); THIRD_PARTY_NOTICES.md names the
software it is built with.
EOF
find "$top" -type d -exec chmod 0755 {} +
find "$top" -type f -exec chmod 0644 {} +
tarball="$dist/$name.tar.gz"
tar -C "$work/tar" --owner=0 --group=0 --numeric-owner --sort=name -czf "$tarball" "$name"
echo "Tarball: $tarball"
