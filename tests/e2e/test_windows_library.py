"""The Windows plug-in library as a host and Windows see it: it exports the
VST3 entry points, imports nothing but system DLLs (the C and C++ runtimes
are linked in), and its version resource carries the product version."""

import struct
import subprocess
import sys

library, objdump, product_version = sys.argv[1], sys.argv[2], sys.argv[3]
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

for entry in ("GetPluginFactory", "InitDll", "ExitDll"):
    check(entry in export_names, f"exports {entry}: {sorted(export_names)}")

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

# The resource is named VS_VERSION_INFO (in UTF-16); its VS_FIXEDFILEINFO
# follows with the signature 0xFEEF04BD, then the file version as two 32-bit
# words of 16-bit parts (major.minor, patch.build). The string table names the
# file and product versions as text.
data = open(library, "rb").read()
resource = data.find("VS_VERSION_INFO".encode("utf-16-le"))
check(resource >= 0, "the library has a version resource")
if resource >= 0:
    at = data.find(struct.pack("<I", 0xFEEF04BD), resource, resource + 64)
    check(at >= 0, "the version resource has its fixed part")
    if at >= 0:
        file_ms, file_ls = struct.unpack_from("<2I", data, at + 8)
        file_version = f"{file_ms >> 16}.{file_ms & 0xFFFF}.{file_ls >> 16}"
        check(file_version == product_version, f"file version {file_version}, expected {product_version}")

    strings = data[resource:resource + 2048].decode("utf-16-le", errors="replace")
    for key in ("FileVersion", "ProductVersion"):
        at = strings.find(key)
        value = strings[at + len(key):at + len(key) + 16].strip("\0 ").split("\0")[0] if at >= 0 else None
        check(value == product_version, f"{key} string {value!r}, expected {product_version!r}")

if failures:
    print(f"{len(failures)} check(s) failed")
    sys.exit(1)
print("all checks passed")
