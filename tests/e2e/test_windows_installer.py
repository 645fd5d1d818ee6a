"""The Windows installer as a studio deploys it, in a wine prefix of its own:
a silent install puts the bundle into Common Files\\VST3 and the documents and
the uninstaller beside it (not into it), registers one uninstall entry in the
64-bit registry, the host loads the plug-in from there and both VST3
validators pass on it; installing again
over an older installation leaves no stale file and one entry; the silent
uninstaller takes away everything it installed and nothing else (the user's
exported MIDI files and other plug-ins stay).

usage: test_windows_installer.py HOST BUNDLE INSTALLER VERSION
(HOST is the Windows host, BUNDLE the built bundle the installer must carry;
VELMARINO_HOST_RUNNER names scripts/wine_run.sh.)"""

import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

import hosttest as h
import wavfile
import winversion

h.setup()
INSTALLER, VERSION = sys.argv[3], sys.argv[4]
if not h.HOST_RUNNER:
    sys.exit("VELMARINO_HOST_RUNNER must name scripts/wine_run.sh")
REPOSITORY = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

VST3_FOLDER = "C:\\Program Files\\Common Files\\VST3"
INSTALLED_BUNDLE = VST3_FOLDER + "\\Velmarino.vst3"
COMPANY_FOLDER = "C:\\Program Files\\Quenbar"
INSTALL_FOLDER = COMPANY_FOLDER + "\\Velmarino"
UNINSTALLER = INSTALL_FOLDER + "\\Uninstall.exe"
UNINSTALL_KEYS = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"
UNINSTALL_KEY = UNINSTALL_KEYS + "\\Velmarino"

# A fresh prefix: nothing of an earlier run can be mistaken for this one's.
PREFIX = tempfile.mkdtemp(prefix="velmarino-installer-wine-")
os.environ["VELMARINO_WINEPREFIX"] = PREFIX


def wine(*args, timeout=300):
    proc = subprocess.run([h.HOST_RUNNER, *args], capture_output=True, text=True, timeout=timeout)
    return proc.returncode, proc.stdout.replace("\r", "")


def wait_for_wine():
    """Waits until every program in the prefix has ended. The NSIS uninstaller
    copies itself to a temporary folder, starts that copy and returns at once;
    the copy does the work."""
    subprocess.run(["wineserver", "-w"], env=dict(os.environ, WINEPREFIX=PREFIX), timeout=300, check=True)


def unix_path(windows_path):
    _, out = wine("winepath", "-u", windows_path)
    return out.strip()


def registry_values(key, view):
    """{name: value} of a registry key in the 64- or 32-bit view, or None
    when the key does not exist."""
    code, out = wine("reg", "query", key, f"/reg:{view}")
    if code != 0:
        return None
    values = {}
    for line in out.splitlines():
        match = re.match(r"^\s+(\S+)\s+(REG_[A-Z_]+)\s*(.*)$", line)
        if match:
            values[match.group(1)] = match.group(3).strip()
    return values


def product_entries(view):
    """The uninstall entries that name the product, by key."""
    code, out = wine("reg", "query", UNINSTALL_KEYS, "/s", f"/reg:{view}")
    entries = {}
    key = None
    for line in out.splitlines():
        if line.startswith("HKEY_"):
            key = line.strip()
        match = re.match(r"^\s+DisplayName\s+REG_SZ\s+(.*)$", line)
        if match and "velmarino" in match.group(1).lower():
            entries[key] = match.group(1).strip()
    return entries


def files_under(folder):
    """{relative path: bytes} of every file below a folder."""
    found = {}
    for root, _, names in os.walk(folder):
        for name in names:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, folder)] = f.read()
    return found


def install(label):
    started = time.monotonic()
    code, out = wine(INSTALLER, "/S")
    wait_for_wine()
    print(f"{label}: {time.monotonic() - started:.1f} s")
    h.check(code == 0, f"{label}: the silent installer exits with 0, got {code}: {out.strip()}")


def check_installed(label):
    """The bundle is the built one, file for file; the documents and the
    uninstaller lie beside it; one uninstall entry in the 64-bit registry."""
    bundle = unix_path(INSTALLED_BUNDLE)
    installed = files_under(bundle)
    built = files_under(h.BUNDLE)
    h.check(set(installed) == set(built),
            f"{label}: the installed bundle holds the built bundle's files and no other: "
            f"extra {sorted(set(installed) - set(built))}, missing {sorted(set(built) - set(installed))}")
    h.check(all(installed.get(name) == data for name, data in built.items()),
            f"{label}: every installed bundle file has the built bytes")

    folder = unix_path(INSTALL_FOLDER)
    documents = files_under(folder)
    with open(os.path.join(REPOSITORY, "LICENSE"), "rb") as f:
        h.check(documents.get("LICENSE.txt") == f.read(), f"{label}: LICENSE.txt is the licence")
    with open(os.path.join(REPOSITORY, "THIRD_PARTY_NOTICES.md"), "rb") as f:
        h.check(documents.get("THIRD_PARTY_NOTICES.txt") == f.read(), f"{label}: the third-party notice is installed")
    h.check("Uninstall.exe" in documents, f"{label}: the uninstaller lies in the install folder: {sorted(documents)}")
    guide = documents.get("user-guide.html", b"").decode("utf-8", errors="replace")
    h.check("<html" in guide, f"{label}: the user guide is installed as HTML")
    pictures = re.findall(r'<img[^>]*\bsrc="([^"]+)"', guide)
    missing = [p for p in pictures if os.path.normpath(p) not in documents]
    h.check(not missing, f"{label}: every picture of the guide is installed beside it, missing {missing}")

    values = registry_values(UNINSTALL_KEY, 64)
    h.check(values is not None, f"{label}: the uninstall entry exists in the 64-bit registry")
    values = values or {}
    expected = {"DisplayName": "Velmarino", "Publisher": "Quenbar", "DisplayVersion": VERSION,
                "InstallLocation": INSTALL_FOLDER, "UninstallString": f'"{UNINSTALLER}"',
                "QuietUninstallString": f'"{UNINSTALLER}" /S', "NoModify": "0x1", "NoRepair": "0x1"}
    for name, value in expected.items():
        h.check(values.get(name) == value, f"{label}: {name} is {value!r}, got {values.get(name)!r}")
    size_on_disk = (sum(map(len, installed.values())) + sum(map(len, documents.values()))) / 1024
    estimated = int(values.get("EstimatedSize", "0"), 16)
    h.check(abs(estimated - size_on_disk) <= 0.05 * size_on_disk + 4,
            f"{label}: EstimatedSize {estimated} KB matches the {size_on_disk:.0f} KB installed")
    h.check(product_entries(64) == {"HKEY_LOCAL_MACHINE\\" + UNINSTALL_KEY[5:]: "Velmarino"},
            f"{label}: one uninstall entry names the product: {product_entries(64)}")
    h.check(not product_entries(32), f"{label}: none in the 32-bit registry view: {product_entries(32)}")
    vst3_entries = [n for n in os.listdir(unix_path(VST3_FOLDER)) if "velmarino" in n.lower()]
    h.check(vst3_entries == ["Velmarino.vst3"], f"{label}: one bundle in the VST3 folder: {vst3_entries}")


def check_host_loads_installed_plugin():
    _, out, _ = h.run("info", INSTALLED_BUNDLE)
    fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    h.check(fields.get("name") == "Velmarino" and fields.get("vendor") == "Quenbar",
            f"info on the installed bundle: {fields.get('name')!r} by {fields.get('vendor')!r}")

    # One note on the first beat of a 4-beat loop, twice round: it sounds in
    # each loop and is silent after its end (square wave, no release).
    state = h.write_state("one-note.bin", h.pattern_state([(60, 0, 4)], total_steps=16))
    wav = h.path("loop.wav")
    h.run("render", INSTALLED_BUNDLE, wav, "--state", state, "--sample-rate", "48000", "--bpm", "120",
          "--loops", "2")
    rate, channels = wavfile.read_wav(wav)
    loop, note = 2 * rate, rate // 2
    left = channels[0]
    h.check(len(left) == 2 * loop, f"render: two loops of {loop} samples, got {len(left)}")
    for start in (0, loop):
        h.check(all(x != 0.0 for x in left[start + 100:start + note - 100]),
                f"render: the note sounds in the loop starting at sample {start}")
        h.check(all(x == 0.0 for x in left[start + note + rate // 20:start + loop]),
                f"render: silence after the note in the loop starting at sample {start}")

    saved = h.path("saved.bin")
    h.run("state", INSTALLED_BUNDLE, "save", saved)
    _, out, _ = h.run("state", INSTALLED_BUNDLE, "roundtrip", saved, h.path("saved-again.bin"))
    h.check("identical" in out, f"state roundtrip on the installed bundle: {out.strip()}")


def validate_installed_bundle():
    """Both validators (scripts/validate_windows.sh) on the bundle where the
    installer put it: what a musician's host loads."""
    started = time.monotonic()
    proc = subprocess.run([os.path.join(REPOSITORY, "scripts", "validate_windows.sh"), INSTALLED_BUNDLE,
                           h.path("validation")], capture_output=True, text=True, timeout=1200)
    print(proc.stdout, end="")
    print(f"validators on the installed bundle: {time.monotonic() - started:.1f} s")
    h.check(proc.returncode == 0, f"both validators pass on the installed bundle:\n{proc.stderr}")


def read_registry_files():
    """The prefix's registry as wine keeps it on disk (complete once the
    wineserver has ended)."""
    text = ""
    for name in ("system.reg", "user.reg"):
        with open(os.path.join(PREFIX, name), encoding="utf-8", errors="replace") as f:
            text += f.read()
    return text


try:
    # The installer's own file: what Explorer shows in its Details tab.
    with open(INSTALLER, "rb") as f:
        program = f.read()
    # The PE header's machine field: x86-64, as the plug-in it installs.
    header = struct.unpack_from("<I", program, 0x3C)[0]
    h.check(program[header:header + 4] == b"PE\0\0" and struct.unpack_from("<H", program, header + 4)[0] == 0x8664,
            "the installer is a 64-bit Windows program")
    resource = winversion.read_version_resource(program)
    h.check(resource is not None, "the installer has a version resource")
    if resource:
        strings = resource["strings"]
        for name, value in (("ProductName", "Velmarino"), ("CompanyName", "Quenbar"), ("ProductVersion", VERSION),
                            ("FileVersion", VERSION)):
            h.check(strings.get(name) == value, f"installer {name} is {value!r}, got {strings.get(name)!r}")
        h.check(strings.get("FileDescription") and strings.get("LegalCopyright"),
                f"installer has a description and a copyright: {strings}")
        four_numbers = ".".join((VERSION.split(".") + ["0"] * 4)[:4])
        h.check(resource["product_version"] == four_numbers,
                f"installer's fixed product version {resource['product_version']}")

    wine("cmd", "/c", "exit")
    h.check(registry_values(UNINSTALL_KEY, 64) is None, "a fresh prefix has no uninstall entry")

    install("first silent install")
    check_installed("first install")
    check_host_loads_installed_plugin()
    validate_installed_bundle()

    # An older installation, as far as it differs: a file the new version no
    # longer ships, a picture the guide no longer shows, an older version
    # number in the entry.
    bundle = unix_path(INSTALLED_BUNDLE)
    stale_files = [os.path.join(bundle, "Contents", "x86_64-win", "stale-from-old-version.dll"),
                   os.path.join(bundle, "Contents", "Resources", "old-resource.txt"),
                   os.path.join(unix_path(INSTALL_FOLDER), "images", "old-picture.png")]
    for stale in stale_files:
        os.makedirs(os.path.dirname(stale), exist_ok=True)
        with open(stale, "wb") as f:
            f.write(b"from an older version")
    wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.9.0", "/f", "/reg:64")

    install("second silent install")
    h.check(not any(os.path.exists(s) for s in stale_files),
            f"reinstalling leaves no stale file: {[s for s in stale_files if os.path.exists(s)]}")
    check_installed("second install")

    # What the user has that the uninstaller must leave: an exported pattern
    # in the plug-in's export folder, and another maker's plug-in.
    _, appdata = wine("cmd", "/c", "echo", "%APPDATA%")
    export_file = os.path.join(unix_path(appdata.strip() + "\\Velmarino"), "sequencer_export_20260101_120000.mid")
    other_plugin = os.path.join(unix_path(VST3_FOLDER), "Other.vst3", "Contents", "x86_64-win", "Other.vst3")
    for kept in (export_file, other_plugin):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        with open(kept, "wb") as f:
            f.write(b"MThd belongs to the user")

    # As Windows runs it: the quiet uninstall command of the entry.
    command = (registry_values(UNINSTALL_KEY, 64) or {}).get("QuietUninstallString", "")
    match = re.match(r'^"([^"]+)"\s*(.*)$', command)
    h.check(match is not None, f"the quiet uninstall command names a program: {command!r}")
    if match:
        started = time.monotonic()
        code, out = wine(match.group(1), *match.group(2).split())
        wait_for_wine()
        print(f"silent uninstall: {time.monotonic() - started:.1f} s")
        h.check(code == 0, f"the silent uninstaller exits with 0, got {code}: {out.strip()}")

    for kept in (export_file, other_plugin):
        h.check(os.path.isfile(kept) and open(kept, "rb").read() == b"MThd belongs to the user",
                f"uninstalling leaves the user's {kept}")
    vst3_entries = sorted(os.listdir(unix_path(VST3_FOLDER)))
    h.check(vst3_entries == ["Other.vst3"], f"nothing of the product is left in the VST3 folder: {vst3_entries}")
    company = unix_path(COMPANY_FOLDER)
    h.check(not os.path.exists(company), f"the install folder and its emptied parent are gone: "
                                         f"{sorted(files_under(company)) if os.path.exists(company) else ''}")
    h.check(registry_values(UNINSTALL_KEY, 64) is None, "the uninstall entry is gone")
    h.check(not product_entries(64) and not product_entries(32), "no uninstall entry names the product")
    wait_for_wine()
    leftovers = [line for line in read_registry_files().splitlines() if "quenbar" in line.lower()
                 or "velmarino.vst3" in line.lower() or "uninstall\\\\velmarino" in line.lower()]
    h.check(not leftovers, f"nothing of the product is left in the registry: {leftovers[:5]}")
finally:
    subprocess.run([os.path.join(os.path.dirname(h.HOST_RUNNER), "wine_stop.sh")], timeout=300)
    shutil.rmtree(h.WORK, ignore_errors=True)

h.finish()
