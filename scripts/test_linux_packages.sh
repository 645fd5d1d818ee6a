#!/usr/bin/env bash
# Tests the Linux artefacts that scripts/package_linux.sh wrote into dist/, as
# a user meets them:
#   - lintian finds no error in the .deb (its warnings are printed);
#   - dpkg -i installs it; the project's host loads the plug-in from
#     /usr/lib/vst3, /usr/lib/lv2 and /usr/lib/clap (info names the format, a
#     rendered loop sounds, a saved state is restored and saved again
#     unchanged); lilv's lv2info finds the LV2 plug-in where LV2 hosts look;
#     the documents are in /usr/share/doc/velmarino;
#   - dpkg -r leaves no file of it behind;
#   - the tarball unpacks into one folder holding the plug-in in the three
#     formats, the licence, the third-party notice and the guide, and the host
#     loads each of them from ~/.vst3, ~/.lv2 and ~/.clap.
# The package is removed again whatever happens. Runs as root (installs a package).
#   test_linux_packages.sh [BUILD_DIR]   the host comes from BUILD_DIR (default build/)
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build}
version=$(scripts/version.sh)
deb="dist/velmarino_${version}_amd64.deb"
tarball_name="Velmarino-$version-linux-x86_64"
tarball="dist/$tarball_name.tar.gz"
system_bundle=/usr/lib/vst3/Velmarino.vst3
system_lv2_bundle=/usr/lib/lv2/Velmarino.lv2
system_clap=/usr/lib/clap/Velmarino.clap
lv2_uri=urn:quenbar:velmarino
doc=/usr/share/doc/velmarino

[ "$(id -u)" -eq 0 ] || { echo "test_linux_packages: run as root (it installs the package)" >&2; exit 1; }
for file in "$deb" "$tarball"; do
    [ -f "$file" ] || { echo "test_linux_packages: no $file (run scripts/package_linux.sh)" >&2; exit 1; }
done

scripts/install_dependencies.sh release
cmake --build "$build_dir" --target VelmarinoHost
host="$PWD/$build_dir/tools/VelmarinoHost_artefacts/Release/VelmarinoHost"

package_state() { dpkg-query -W -f='${db:Status-Status}' velmarino 2>/dev/null || echo not-installed; }
if [ "$(package_state)" != not-installed ]; then
    echo "test_linux_packages: velmarino is installed on this machine already; remove it first" >&2
    exit 1
fi

work=$(mktemp -d)
installed_by_test=false
restore()
{
    if $installed_by_test && [ "$(package_state)" != not-installed ]; then
        dpkg --purge velmarino >/dev/null || true
    fi
    rm -rf "$work"
}
trap restore EXIT

passes=0 failures=0
check()
{
    if eval "$1"; then echo "ok: $2"; passes=$((passes + 1)); else echo "FAILED: $2"; failures=$((failures + 1)); fi
}

# Loads the plug-in through the host: info, a loop that sounds, a state
# roundtrip. A run that fails is reported by the check after it (no file of an
# earlier call is left for it to find).
check_host_loads()
{
    local plugin=$1 format=$2 where="$3, $2"
    rm -f "$work/info.txt" "$work/loop.wav" "$work/state.bin" "$work/state-again.bin"
    "$host" info "$plugin" > "$work/info.txt" || true
    check "grep -qx 'name: Velmarino' '$work/info.txt' && grep -qx 'vendor: Quenbar' '$work/info.txt' && grep -qx 'format: $format' '$work/info.txt'" \
          "$where: the host loads the plug-in (info: Velmarino by Quenbar, format $format)"
    "$host" render "$plugin" "$work/loop.wav" --bpm 120 --loops 1 --bits 16 >/dev/null || true
    check "python3 -c 'import sys, wave, array; w = wave.open(sys.argv[1]); a = array.array(\"h\", w.readframes(w.getnframes())); sys.exit(0 if max(map(abs, a)) > 100 else 1)' '$work/loop.wav' 2>/dev/null" \
          "$where: a rendered loop of the default pattern sounds"
    "$host" state "$plugin" save "$work/state.bin" >/dev/null || true
    "$host" state "$plugin" roundtrip "$work/state.bin" "$work/state-again.bin" >/dev/null || true
    check "[ -s '$work/state.bin' ] && cmp -s '$work/state.bin' '$work/state-again.bin'" \
          "$where: a saved state is restored and saved again unchanged"
}

#------------------------------------------------------------------------------
echo "== lintian $deb"
lintian_status=0
lintian --fail-on error --display-info --tag-display-limit 0 "$deb" > "$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'root privileges' "$work/lintian.txt" || true
check "[ $lintian_status -eq 0 ] && ! grep -q '^E:' '$work/lintian.txt'" "lintian reports no error"

echo "== dpkg -i"
# dpkg installs no dependencies: the libraries the package needs come first.
dependencies=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/(.*)//; s/ //g' | grep -v '^$')
missing=$(for package in $dependencies; do
              dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
          done)
if [ -n "$missing" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi
check "[ ! -e '$system_bundle' ] && [ ! -e '$system_lv2_bundle' ] && [ ! -e '$system_clap' ]" \
      "no plug-in in /usr/lib/vst3, /usr/lib/lv2 or /usr/lib/clap before the install"
check "! lv2info '$lv2_uri' >/dev/null 2>&1" "lv2info finds no $lv2_uri before the install"
# Every path the package holds, and those of them that exist already (shared
# folders such as /usr/lib): after the removal only these may remain.
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|; s|/$||' | grep -v '^$' > "$work/paths.txt"
while read -r path; do [ -e "$path" ] && echo "$path"; done < "$work/paths.txt" > "$work/before.txt" || true
installed_by_test=true
dpkg -i "$deb" >/dev/null
check "[ \"\$(package_state)\" = installed ]" "dpkg installs the package"
check "[ -f '$system_bundle/Contents/x86_64-linux/Velmarino.so' ]" "the bundle is in /usr/lib/vst3"
check "[ -f '$system_lv2_bundle/manifest.ttl' ] && [ -f '$system_lv2_bundle/dsp.ttl' ]" "the LV2 bundle is in /usr/lib/lv2"
check "[ -f '$system_clap' ] && [ ! -x '$system_clap' ] && objdump -T '$system_clap' | grep -w clap_entry >/dev/null" \
      "the CLAP file is in /usr/lib/clap, a library that exports clap_entry"
# The plug-in's libraries, in every format.
libraries=("$system_bundle/Contents/x86_64-linux/Velmarino.so" "$system_lv2_bundle"/*.so "$system_clap")
for library in "${libraries[@]}"; do
    check "[ -f '$library' ] && ! readelf -S '$library' | grep -w '\.symtab' >/dev/null" "$(basename "$library") is installed stripped (no symbol table)"
done
check "python3 scripts/validate_lv2_bundle.py '$system_lv2_bundle' > '$work/lv2-data.txt'" \
      "the installed LV2 bundle's data validates (scripts/validate_lv2_bundle.py)"
# lv2info reads the folders every LV2 host reads (no LV2_PATH of the test's own).
env -u LV2_PATH lv2info "$lv2_uri" > "$work/lv2info.txt" 2>&1 || true
check "grep -q 'Class: *Instrument' '$work/lv2info.txt' && grep -q 'Bundle: *file://$system_lv2_bundle/' '$work/lv2info.txt'" \
      "lv2info finds the installed $lv2_uri, an instrument, in $system_lv2_bundle"
for document in copyright changelog.gz user-guide.html; do
    check "[ -s '$doc/$document' ]" "$doc/$document is installed"
done
check "gzip -dc '$doc/changelog.gz' | grep -q '^velmarino ($version)'" "the changelog starts at version $version"
for picture in $(grep -o 'src="images/[^"]*"' "$doc/user-guide.html" | sed 's/src="//; s/"$//'); do
    check "[ -s '$doc/$picture' ]" "the guide's picture $picture is installed"
done
check_host_loads "$system_bundle" VST3 "installed package"
check_host_loads "$system_lv2_bundle" LV2 "installed package"
check_host_loads "$system_clap" CLAP "installed package"

# Every library the plug-in links against or opens by name at run time comes
# from a package that the .deb depends on.
depends=" $(echo "$dependencies" | tr '\n' ' ') "
for library in "${libraries[@]}"; do
    for soname in $( { objdump -p "$library" | awk '$1 == "NEEDED" { print $2 }'; strings "$library" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$'; } | sort -u); do
        owner=$(dpkg -S "*/$soname" 2>/dev/null | grep -E ': /(usr/)?lib(64|/x86_64-linux-gnu)/' | head -1 | cut -d: -f1)
        check "[ -n '$owner' ] && [[ '$depends' == *' $owner '* ]]" "$(basename "$library"): $soname comes from a dependency (${owner:-no package})"
    done
done

echo "== dpkg -r"
dpkg -r velmarino >/dev/null
check "[ \"\$(package_state)\" = not-installed ]" "dpkg removes the package"
left=$(while read -r path; do
           if [ -e "$path" ] && ! grep -qxF "$path" "$work/before.txt"; then echo "$path"; fi
       done < "$work/paths.txt")
check "[ -z '$left' ]" "no file or folder of the package is left${left:+ (left: $left)}"
check "[ ! -e '$system_bundle' ] && [ ! -e '$system_lv2_bundle' ] && [ ! -e '$system_clap' ] && [ ! -e '$doc' ]" \
      "the plug-in in each format and the documents are gone"
check "! env -u LV2_PATH lv2info '$lv2_uri' >/dev/null 2>&1" "lv2info finds no $lv2_uri after the removal"

#------------------------------------------------------------------------------
echo "== tarball $tarball"
name=$tarball_name
mkdir -p "$work/home/.vst3" "$work/home/.lv2" "$work/home/.clap"
tar -C "$work" -xzf "$tarball"
check "[ \"\$(tar -tzf '$tarball' | cut -d/ -f1 | sort -u)\" = '$name' ]" "the tarball holds one folder, $name"
for file in LICENSE THIRD_PARTY_NOTICES.md user-guide.html INSTALL.txt Velmarino.vst3/Contents/x86_64-linux/Velmarino.so \
            Velmarino.lv2/manifest.ttl Velmarino.lv2/dsp.ttl Velmarino.lv2/ui.ttl Velmarino.clap; do
    check "[ -s '$work/$name/$file' ]" "the tarball has $file"
done
check "[ -z \"\$(find '$work/$name/Velmarino.vst3' -type f ! -path '*/Contents/*')\" ]" \
      "nothing but the plug-in inside the bundle folder"
check "[ -n \"\$(find '$work/$name/Velmarino.lv2' -maxdepth 1 -name '*.so')\" ]" "the tarball's LV2 bundle has its library"
check "[ -f '$work/$name/Velmarino.clap' ] && objdump -T '$work/$name/Velmarino.clap' | grep -w clap_entry >/dev/null && ! readelf -S '$work/$name/Velmarino.clap' | grep -w '\.symtab' >/dev/null" \
      "the tarball's Velmarino.clap is one stripped library that exports clap_entry"
check "grep -q '~/.lv2' '$work/$name/INSTALL.txt' && grep -q '~/.vst3' '$work/$name/INSTALL.txt' && grep -q '~/.clap' '$work/$name/INSTALL.txt'" \
      "INSTALL.txt names the three folders"
cp -R "$work/$name/Velmarino.vst3" "$work/home/.vst3/"
cp -R "$work/$name/Velmarino.lv2" "$work/home/.lv2/"
cp "$work/$name/Velmarino.clap" "$work/home/.clap/"
check_host_loads "$work/home/.vst3/Velmarino.vst3" VST3 "unpacked into ~/.vst3"
check_host_loads "$work/home/.lv2/Velmarino.lv2" LV2 "unpacked into ~/.lv2"
check_host_loads "$work/home/.clap/Velmarino.clap" CLAP "unpacked into ~/.clap"

echo "packages: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
