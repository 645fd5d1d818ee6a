"""The Windows installer as a studio deploys it, in a wine prefix of its own:
a silent install puts the bundle into Common Files\\VST3, Velmarino.clap into
Common Files\\CLAP and the documents and the uninstaller into a folder of
their own, registers one uninstall entry in the 64-bit registry, the host
loads the plug-in from there in both formats and both VST3 validators pass on
the bundle; installing again over an older installation leaves no stale file
and one entry; the silent uninstaller takes away everything it installed and
nothing else (the user's exported MIDI files, other plug-ins and a CLAP folder
that was there before stay; one that Setup made goes). Then the same through the
installer's and uninstaller's pages, as a user clicks through them under wine
on an X display: every page's text is visible whole (its last line drawn, no
control over it), the footer names the product, the Welcome page the maker and
an earlier installed version, one spelling of "licence"; the icons and the
Welcome/Finish picture are the product's own, the installed text files
Windows text.

usage: test_windows_installer.py HOST BUNDLE INSTALLER VERSION
(HOST is the Windows host, BUNDLE the built bundle the installer must carry,
with the built CLAP file in the build's CLAP folder beside it;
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
CLAP_FOLDER = "C:\\Program Files\\Common Files\\CLAP"
INSTALLED_CLAP = CLAP_FOLDER + "\\Velmarino.clap"
# <build>/Velmarino_artefacts/Release/VST3/Velmarino.vst3 -> .../Release/CLAP/Velmarino.clap
BUILT_CLAP = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(h.BUNDLE))), "CLAP", "Velmarino.clap")
if not os.path.isfile(BUILT_CLAP):
    sys.exit(f"no built CLAP plug-in at {BUILT_CLAP}")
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


def read_file(path):
    """The file's bytes, or None when there is no such file."""
    if not os.path.isfile(path):
        return None
    with open(path, "rb") as f:
        return f.read()


def check_installed(label):
    """The bundle is the built one, file for file, and Velmarino.clap the
    built file; the documents and the uninstaller lie in their own folder;
    one uninstall entry in the 64-bit registry."""
    bundle = unix_path(INSTALLED_BUNDLE)
    installed = files_under(bundle)
    built = files_under(h.BUNDLE)
    h.check(set(installed) == set(built),
            f"{label}: the installed bundle holds the built bundle's files and no other: "
            f"extra {sorted(set(installed) - set(built))}, missing {sorted(set(built) - set(installed))}")
    h.check(all(installed.get(name) == data for name, data in built.items()),
            f"{label}: every installed bundle file has the built bytes")
    clap = read_file(unix_path(INSTALLED_CLAP))
    h.check(clap is not None and clap == read_file(BUILT_CLAP),
            f"{label}: {INSTALLED_CLAP} is the built Velmarino.clap "
            f"({'missing' if clap is None else f'{len(clap)} bytes'})")

    folder = unix_path(INSTALL_FOLDER)
    documents = files_under(folder)
    check_text_files(label, documents)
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
    size_on_disk = (sum(map(len, installed.values())) + sum(map(len, documents.values())) + len(clap or b"")) / 1024
    estimated = int(values.get("EstimatedSize", "0"), 16)
    h.check(abs(estimated - size_on_disk) <= 0.05 * size_on_disk + 4,
            f"{label}: EstimatedSize {estimated} KB matches the {size_on_disk:.0f} KB installed")
    h.check(product_entries(64) == {"HKEY_LOCAL_MACHINE\\" + UNINSTALL_KEY[5:]: "Velmarino"},
            f"{label}: one uninstall entry names the product: {product_entries(64)}")
    h.check(not product_entries(32), f"{label}: none in the 32-bit registry view: {product_entries(32)}")
    vst3_entries = [n for n in os.listdir(unix_path(VST3_FOLDER)) if "velmarino" in n.lower()]
    h.check(vst3_entries == ["Velmarino.vst3"], f"{label}: one bundle in the VST3 folder: {vst3_entries}")
    clap_entries = [n for n in os.listdir(unix_path(CLAP_FOLDER)) if "velmarino" in n.lower()]
    h.check(clap_entries == ["Velmarino.clap"], f"{label}: one plug-in in the CLAP folder: {clap_entries}")


def windows_text(label, name, data):
    """The text of a file that Notepad shows line by line: UTF-8, every line
    ending in CR LF."""
    text = (data or b"").decode("utf-8", errors="replace")
    h.check(text and "\n" not in text.replace("\r\n", ""),
            f"{label}: {name} has Windows line endings only (a bare LF shows as one long line in older Notepad)")
    return text.replace("\r\n", "\n")


def words(text):
    return re.findall(r"[A-Za-z0-9][A-Za-z0-9'.:/,()-]*", text)


def check_text_files(label, documents):
    """LICENSE.txt is the licence and THIRD_PARTY_NOTICES.txt the notice, as
    plain Windows text naming the files as installed."""
    with open(os.path.join(REPOSITORY, "LICENSE"), encoding="utf-8") as f:
        h.check(windows_text(label, "LICENSE.txt", documents.get("LICENSE.txt")) == f.read(),
                f"{label}: LICENSE.txt is the licence")
    notice = windows_text(label, "THIRD_PARTY_NOTICES.txt", documents.get("THIRD_PARTY_NOTICES.txt"))
    h.check(not re.search(r"^#|`", notice, re.M), f"{label}: the third-party notice is plain text, no Markdown marks")
    h.check(not re.search(r"\bLICENSE\b(?!\.txt)", notice) and "LICENSE.txt" in notice,
            f"{label}: the third-party notice names the licence file as installed, LICENSE.txt")
    with open(os.path.join(REPOSITORY, "THIRD_PARTY_NOTICES.md"), encoding="utf-8") as f:
        source = f.read().replace("`LICENSE`", "LICENSE.txt").replace("`", "")
    # Every word of the Markdown source in its order; headings are underlined.
    plain = [w for w in words(notice) if not re.fullmatch(r"[=-]+", w)]
    h.check(plain == words(source), f"{label}: the third-party notice says what THIRD_PARTY_NOTICES.md says")


def check_host_loads_installed_plugin(plugin, format_name):
    """The host loads the plug-in where the installer put it, as the format
    given: it names Velmarino by Quenbar, renders a pattern on its exact
    samples and restores a state it saved."""
    _, out, _ = h.run("info", plugin)
    fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
    h.check((fields.get("name"), fields.get("vendor"), fields.get("format")) == ("Velmarino", "Quenbar", format_name),
            f"info on the installed {format_name} plug-in: {fields.get('name')!r} by {fields.get('vendor')!r}, "
            f"format {fields.get('format')!r}")

    # One note on the first beat of a 4-beat loop, twice round: it sounds in
    # each loop and is silent after its end (square wave, no release).
    state = h.write_state("one-note.bin", h.pattern_state([(60, 0, 4)], total_steps=16))
    wav = h.path(f"loop-{format_name}.wav")
    h.run("render", plugin, wav, "--state", state, "--sample-rate", "48000", "--bpm", "120",
          "--loops", "2")
    rate, channels = wavfile.read_wav(wav)
    loop, note = 2 * rate, rate // 2
    left = channels[0]
    h.check(len(left) == 2 * loop, f"{format_name} render: two loops of {loop} samples, got {len(left)}")
    for start in (0, loop):
        h.check(all(x != 0.0 for x in left[start + 100:start + note - 100]),
                f"{format_name} render: the note sounds in the loop starting at sample {start}")
        h.check(all(x == 0.0 for x in left[start + note + rate // 20:start + loop]),
                f"{format_name} render: silence after the note in the loop starting at sample {start}")

    saved = h.path(f"saved-{format_name}.bin")
    h.run("state", plugin, "save", saved)
    _, out, _ = h.run("state", plugin, "roundtrip", saved, h.path(f"saved-again-{format_name}.bin"))
    h.check("identical" in out, f"state roundtrip on the installed {format_name} plug-in: {out.strip()}")


def validate_installed_bundle():
    """Both validators (scripts/validate_windows.sh) on the bundle where the
    installer put it: what a musician's host loads."""
    started = time.monotonic()
    proc = subprocess.run([os.path.join(REPOSITORY, "scripts", "validate_windows.sh"), INSTALLED_BUNDLE,
                           h.path("validation")], capture_output=True, text=True, timeout=1200)
    print(proc.stdout, end="")
    print(f"validators on the installed bundle: {time.monotonic() - started:.1f} s")
    h.check(proc.returncode == 0, f"both validators pass on the installed bundle:\n{proc.stderr}")


# --- Through the pages ---------------------------------------------------------

NSIS_BRANDING_TEXT = 1028  # the footer line of every inner page
PAGE_WALKER_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_windows_installer_pages.c")
PAGES_DIR = os.environ.get("VELMARINO_INSTALLER_PAGES_DIR") or h.path("pages")


def build_page_walker():
    """test_windows_installer_pages.c as a Windows program (MinGW-w64)."""
    compiler = shutil.which("x86_64-w64-mingw32-gcc-posix") or shutil.which("x86_64-w64-mingw32-gcc")
    if not compiler:
        sys.exit("no MinGW-w64 C compiler (x86_64-w64-mingw32-gcc): run scripts/install_dependencies.sh windows")
    walker = h.path("installer_pages.exe")
    subprocess.run([compiler, "-municode", "-O1", "-o", walker, PAGE_WALKER_SOURCE, "-lgdi32", "-luser32"],
                   check=True, timeout=120)
    return walker


def walk_pages(label, walker, program, *args):
    """Clicks through the program's pages; [{'title', 'texts': [{...}]}] as
    the walker reported them (pictures in PAGES_DIR/<label>/)."""
    shots = os.path.join(PAGES_DIR, label.replace(" ", "-"))
    shutil.rmtree(shots, ignore_errors=True)
    os.makedirs(shots)
    started = time.monotonic()
    # The report goes into a file: the program the walker starts inherits its
    # output, and a pipe would stay open as long as that program runs.
    report = os.path.join(shots, "report.txt")
    with open(report, "w") as f:
        try:
            code = subprocess.run([h.HOST_RUNNER, walker, h.host_argument(shots), h.host_argument(program), *args],
                                  stdout=f, stderr=subprocess.STDOUT, timeout=600).returncode
        except subprocess.TimeoutExpired:
            code = "timed out"
    with open(report, encoding="utf-8", errors="replace") as f:
        out = f.read().replace("\r", "")
    if code != 0 or "DONE\t" not in out:
        # A page left open would keep the prefix busy: end its programs.
        subprocess.run(["wineserver", "-k"], env=dict(os.environ, WINEPREFIX=PREFIX), timeout=60)
    wait_for_wine()
    print(f"{label}, page by page: {time.monotonic() - started:.1f} s (pictures in {shots})")
    h.check(code == 0 and "DONE\t" in out, f"{label}: the walker went through every page (exit {code}):\n{out}")
    pages = []
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0] == "PAGE":
            pages.append({"title": fields[2], "texts": [], "pictures": [],
                          "shot": os.path.join(shots, f"page-{fields[1]}.bmp")})
        elif fields[0] == "TEXT" and pages:
            names = ("class", "id", "needed_height", "height", "needed_width", "width", "overlapped_by", "ink",
                     "ink_below")
            text = dict(zip(names, fields[2:11]))
            for name in names[1:]:
                text[name] = int(text[name])
            text["text"] = fields[11].replace("\\n", "\n") if len(fields) > 11 else ""
            pages[-1]["texts"].append(text)
        elif fields[0] == "PICTURE" and pages:
            pages[-1]["pictures"].append(tuple(int(f) for f in fields[3:7]))
    return pages


def page_text(page):
    return "\n".join([page["title"]] + [t["text"] for t in page["texts"]])


def check_pages(label, pages):
    """Every text on every page visible whole, the footer the product's, one
    spelling of "licence"."""
    h.check(pages, f"{label}: the walker saw pages")
    for number, page in enumerate(pages, 1):
        where = f"{label}, page {number} ({page['title']!r})"
        for text in page["texts"]:
            what = f"{where}: {text['class']} {text['id']} {text['text'][:60]!r}"
            h.check(text["needed_height"] <= text["height"] and text["needed_width"] <= text["width"],
                    f"{what} fits its control: needs {text['needed_width']} x {text['needed_height']} px, "
                    f"has {text['width']} x {text['height']}")
            h.check(text["overlapped_by"] == 0, f"{what}: no control (id {text['overlapped_by']}) lies over the text")
            if text["class"] == "Static":
                h.check(text["ink"] == 1 and text["ink_below"] == 0,
                        f"{what}: the picture shows its last line, and nothing below it "
                        f"(last line drawn: {text['ink']}, line below drawn: {text['ink_below']})")
        all_text = page_text(page)
        h.check("nullsoft" not in all_text.lower(), f"{where} does not name the packaging tool: {all_text!r}")
        footers = [t["text"].strip() for t in page["texts"] if t["id"] == NSIS_BRANDING_TEXT]
        h.check(all(f == f"Quenbar Velmarino {VERSION}" for f in footers),
                f"{where}: the footer reads 'Quenbar Velmarino {VERSION}': {footers}")
        spellings = re.findall(r"(Public )?(licen[cs]e)", all_text, re.I)
        odd = [word for public, word in spellings if not public and word.lower() != "licence"]
        h.check(not odd, f"{where} spells it 'licence' (the GPL's title aside): {odd}")
    inner = [p for p in pages if any(t["id"] == NSIS_BRANDING_TEXT for t in p["texts"])]
    h.check(inner, f"{label}: the inner pages show the footer")


def icon_images(path):
    """The images of an .ico file, as bytes."""
    with open(path, "rb") as f:
        data = f.read()
    count = struct.unpack_from("<H", data, 4)[0]
    images = []
    for index in range(count):
        size, offset = struct.unpack_from("<2I", data, 6 + 16 * index + 8)
        images.append(data[offset:offset + size])
    return images


def read_bmp(path):
    """(width, height, rows of (r, g, b)) of a 24- or 32-bit BMP file."""
    with open(path, "rb") as f:
        data = f.read()
    offset = struct.unpack_from("<I", data, 10)[0]
    width, height = struct.unpack_from("<ii", data, 18)
    depth = struct.unpack_from("<H", data, 28)[0] // 8
    stride = (width * depth + 3) & ~3
    rows = []
    for row in range(abs(height)):
        at = offset + row * stride
        rows.append([(data[at + x * depth + 2], data[at + x * depth + 1], data[at + x * depth])
                     for x in range(width)])
    if height > 0:
        rows.reverse()  # stored bottom row first
    return width, abs(height), rows


def check_product_artwork(uninstaller, welcome):
    """The installer's and uninstaller's icon images and the Welcome page's
    picture are the product's (made from its logo by
    scripts/make_windows_installer_files.py), not the packaging tool's."""
    made = h.path("installer-files")
    subprocess.run(["/usr/bin/python3", os.path.join(REPOSITORY, "scripts", "make_windows_installer_files.py"), made],
                   check=True, timeout=120)

    # The page stretches the picture to its place: each pixel there against
    # the picture's pixel it comes from.
    h.check(len(welcome.get("pictures", [])) == 1, f"the Welcome page shows one picture: {welcome.get('pictures')}")
    if len(welcome.get("pictures", [])) == 1 and os.path.isfile(welcome["shot"]):
        left, top, width, height = welcome["pictures"][0]
        _, _, shown = read_bmp(welcome["shot"])
        source_width, source_height, source = read_bmp(os.path.join(made, "wizard.bmp"))
        difference = count = 0
        for y in range(top, top + height, 2):
            for x in range(left, left + width, 2):
                expected = source[(y - top) * source_height // height][(x - left) * source_width // width]
                difference += sum(abs(a - b) for a, b in zip(shown[y][x], expected)) / 3
                count += 1
        mean = difference / max(count, 1)
        h.check(mean < 12, f"the Welcome page's picture is the product's wizard.bmp (mean difference {mean:.1f} of 255)")

    images = icon_images(os.path.join(made, "velmarino.ico"))
    for name, path in (("installer", INSTALLER), ("uninstaller", uninstaller)):
        with open(path, "rb") as f:
            program = f.read()
        h.check(images and all(image in program for image in images),
                f"the {name}'s icon is the product's: {sum(image in program for image in images)} "
                f"of its {len(images)} images in the program")


def install_through_pages(walker):
    pages = walk_pages("install", walker, INSTALLER)
    check_pages("install", pages)
    welcome = page_text(pages[0]) if pages else ""
    h.check("Velmarino" in welcome and "made by Quenbar" in welcome,
            f"the Welcome page says that Velmarino is made by Quenbar: {welcome!r}")
    h.check("is installed" not in welcome, f"a first install mentions no earlier version: {welcome!r}")
    check_installed("install through the pages")
    check_product_artwork(unix_path(UNINSTALLER), pages[0] if pages else {})

    # An earlier version, as its uninstall entry tells.
    wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.9.0", "/f", "/reg:64")
    export_file = os.path.join(unix_path(wine("cmd", "/c", "echo", "%APPDATA%")[1].strip() + "\\Velmarino"),
                               "sequencer_export_20260102_090000.mid")
    os.makedirs(os.path.dirname(export_file), exist_ok=True)
    with open(export_file, "wb") as f:
        f.write(b"MThd belongs to the user")
    pages = walk_pages("reinstall", walker, INSTALLER)
    check_pages("reinstall", pages)
    welcome = page_text(pages[0]) if pages else ""
    h.check("Velmarino 0.9.0 is installed" in welcome and "replaces it" in welcome,
            f"the Welcome page names the installed version and that it is replaced: {welcome!r}")
    check_installed("reinstall through the pages")
    h.check(os.path.isfile(export_file), "reinstalling leaves the user's exported MIDI file")

    pages = walk_pages("uninstall", walker, UNINSTALLER)
    check_pages("uninstall", pages)
    h.check(not os.path.exists(unix_path(INSTALLED_BUNDLE)) and registry_values(UNINSTALL_KEY, 64) is None,
            "uninstalling through the pages removes the bundle and the uninstall entry")
    h.check(not os.path.exists(unix_path(CLAP_FOLDER)),
            "uninstalling through the pages removes Velmarino.clap and the CLAP folder that Setup made "
            "(at the first install, kept through the second)")
    h.check(os.path.isfile(export_file), "uninstalling leaves the user's exported MIDI file")


def uninstall_silently(label):
    """Runs the uninstaller as Windows does: the quiet uninstall command of
    the entry."""
    command = (registry_values(UNINSTALL_KEY, 64) or {}).get("QuietUninstallString", "")
    match = re.match(r'^"([^"]+)"\s*(.*)$', command)
    h.check(match is not None, f"{label}: the quiet uninstall command names a program: {command!r}")
    if match:
        started = time.monotonic()
        code, out = wine(match.group(1), *match.group(2).split())
        wait_for_wine()
        print(f"{label}: {time.monotonic() - started:.1f} s")
        h.check(code == 0, f"{label}: the silent uninstaller exits with 0, got {code}: {out.strip()}")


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
    clap_folder = unix_path(CLAP_FOLDER)
    h.check(not os.path.exists(clap_folder), f"a fresh prefix has no CLAP folder: {clap_folder}")

    install("first silent install")
    check_installed("first install")
    check_host_loads_installed_plugin(INSTALLED_BUNDLE, "VST3")
    check_host_loads_installed_plugin(INSTALLED_CLAP, "CLAP")
    validate_installed_bundle()

    # An older installation, as far as it differs: a file the new version no
    # longer ships, a picture the guide no longer shows, an older version
    # number in the entry.
    bundle = unix_path(INSTALLED_BUNDLE)
    stale_files = [os.path.join(bundle, "Contents", "x86_64-win", "stale-from-old-version.dll"),
                   os.path.join(bundle, "Contents", "Resources", "old-resource.txt"),
                   os.path.join(unix_path(INSTALL_FOLDER), "images", "old-picture.png")]
    for stale in stale_files + [unix_path(INSTALLED_CLAP)]:
        os.makedirs(os.path.dirname(stale), exist_ok=True)
        with open(stale, "wb") as f:
            f.write(b"from an older version")
    wine("reg", "add", UNINSTALL_KEY, "/v", "DisplayVersion", "/d", "0.9.0", "/f", "/reg:64")

    install("second silent install")
    h.check(not any(os.path.exists(s) for s in stale_files),
            f"reinstalling leaves no stale file: {[s for s in stale_files if os.path.exists(s)]}")
    check_installed("second install")

    # What the user has that the uninstaller must leave: an exported pattern
    # in the plug-in's export folder, and other makers' plug-ins.
    _, appdata = wine("cmd", "/c", "echo", "%APPDATA%")
    export_file = os.path.join(unix_path(appdata.strip() + "\\Velmarino"), "sequencer_export_20260101_120000.mid")
    other_plugin = os.path.join(unix_path(VST3_FOLDER), "Other.vst3", "Contents", "x86_64-win", "Other.vst3")
    other_clap = os.path.join(clap_folder, "Other.clap")
    for kept in (export_file, other_plugin, other_clap):
        os.makedirs(os.path.dirname(kept), exist_ok=True)
        with open(kept, "wb") as f:
            f.write(b"MThd belongs to the user")

    uninstall_silently("silent uninstall")
    for kept in (export_file, other_plugin, other_clap):
        h.check(os.path.isfile(kept) and open(kept, "rb").read() == b"MThd belongs to the user",
                f"uninstalling leaves the user's {kept}")
    vst3_entries = sorted(os.listdir(unix_path(VST3_FOLDER)))
    h.check(vst3_entries == ["Other.vst3"], f"nothing of the product is left in the VST3 folder: {vst3_entries}")
    clap_entries = sorted(os.listdir(clap_folder)) if os.path.isdir(clap_folder) else None
    h.check(clap_entries == ["Other.clap"],
            f"nothing of the product is left in the CLAP folder, which another plug-in keeps: {clap_entries}")
    company = unix_path(COMPANY_FOLDER)
    h.check(not os.path.exists(company), f"the install folder and its emptied parent are gone: "
                                         f"{sorted(files_under(company)) if os.path.exists(company) else ''}")
    h.check(registry_values(UNINSTALL_KEY, 64) is None, "the uninstall entry is gone")
    h.check(not product_entries(64) and not product_entries(32), "no uninstall entry names the product")
    wait_for_wine()
    leftovers = [line for line in read_registry_files().splitlines() if "quenbar" in line.lower()
                 or "velmarino.vst3" in line.lower() or "velmarino.clap" in line.lower()
                 or "uninstall\\\\velmarino" in line.lower()]
    h.check(not leftovers, f"nothing of the product is left in the registry: {leftovers[:5]}")

    # A CLAP folder that was there before Setup ran stays, though empty; the
    # one that Setup makes goes with the uninstall (below, through the pages).
    os.remove(other_clap)
    install("install beside an empty CLAP folder")
    check_installed("install beside an empty CLAP folder")
    uninstall_silently("uninstall beside an empty CLAP folder")
    clap_entries = sorted(os.listdir(clap_folder)) if os.path.isdir(clap_folder) else None
    h.check(clap_entries == [], f"the CLAP folder that was there before stays, empty: {clap_entries}")
    shutil.rmtree(clap_folder, ignore_errors=True)

    install_through_pages(build_page_walker())
finally:
    subprocess.run([os.path.join(os.path.dirname(h.HOST_RUNNER), "wine_stop.sh")], timeout=300)
    shutil.rmtree(h.WORK, ignore_errors=True)

h.finish()
