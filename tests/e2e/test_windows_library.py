"""A Windows plug-in library (the VST3's or the CLAP's) as a host and Windows
see it: it exports its format's entry points, imports nothing but system DLLs
(the C and C++ runtimes are linked in), and its version resource carries the
product version.

usage: test_windows_library.py LIBRARY OBJDUMP PRODUCT_VERSION vst3|clap"""

import subprocess
import sys

import winversion

library, objdump, product_version, plugin_format = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
ENTRY_POINTS = {"vst3": ("GetPluginFactory", "InitDll", "ExitDll"), "clap": ("clap_entry",)}
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL:", message)


dump = subprocess.run([objdump, "-p", library], capture_output=True, text=True, check=True).stdout
check("pei-x86-64" in dump, "the library is a 64-bit Windows DLL")

export_names = set()
imports = set()
in_exports = False
for line in dump.splitlines():
    stripped = line.strip()
    if stripped.startswith("[Ordinal/Name Pointer] Table"):
        in_exports = True
        continue
    if in_exports:
        if not stripped.startswith("["):
            in_exports = False
        else:
            export_names.add(stripped.split()[-1])
    if stripped.startswith("DLL Name:"):
        imports.add(stripped.split(":", 1)[1].strip().lower())

for entry in ENTRY_POINTS[plugin_format]:
    check(entry in export_names, f"exports {entry}: {sorted(export_names)}")
if plugin_format == "clap":
    check(export_names == {"clap_entry"}, f"exports clap_entry alone: {sorted(export_names)}")

# Libraries every Windows installation has; no MinGW runtime may appear.
system_libraries = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
                    "advapi32.dll", "comdlg32.dll", "imm32.dll", "shlwapi.dll", "version.dll", "winmm.dll",
                    "ws2_32.dll", "wininet.dll", "dwmapi.dll", "uuid.dll", "rpcrt4.dll", "crypt32.dll",
                    "msvcrt.dll", "setupapi.dll", "wsock32.dll", "comctl32.dll", "opengl32.dll", "iphlpapi.dll",
                    "dxgi.dll", "d2d1.dll", "dwrite.dll", "d3d11.dll", "usp10.dll", "bcrypt.dll", "userenv.dll"}
system_libraries |= {name for name in imports if name.startswith("api-ms-win-")}
check(imports, "the import table was read")
check(imports <= system_libraries, f"imports only system DLLs, also: {sorted(imports - system_libraries)}")
check(not any("libstdc++" in n or "libgcc" in n or "winpthread" in n for n in imports),
      f"no MinGW runtime DLL is imported: {sorted(imports)}")

# Explorer's Details tab: the fixed file version (major.minor.patch.build)
# and the strings name the product version.
with open(library, "rb") as f:
    resource = winversion.read_version_resource(f.read())
check(resource is not None, "the library has a version resource with its fixed part")
if resource is not None:
    file_version = ".".join(resource["file_version"].split(".")[:3])
    check(file_version == product_version, f"file version {file_version}, expected {product_version}")
    for key in ("FileVersion", "ProductVersion"):
        value = resource["strings"].get(key)
        check(value == product_version, f"{key} string {value!r}, expected {product_version!r}")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all checks passed")
