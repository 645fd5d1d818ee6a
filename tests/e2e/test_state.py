"""The plug-in's state through the VST3 component state (or, given an LV2
bundle, the LV2 state, or given a .clap, the CLAP state extension): saved
from one instance and restored into a fresh one, it comes back byte for byte; a damaged state changes nothing and
crashes nothing."""

import base64
import random
import struct
import subprocess
import xml.etree.ElementTree as ET

import hosttest as h
import wavfile

h.setup()
a, b = h.path("a.bin"), h.path("b.bin")
h.run("state", h.BUNDLE, "save", a)
h.run("state", h.BUNDLE, "save", b)
data_a = open(a, "rb").read()
data_b = open(b, "rb").read()

h.check(data_a.startswith(b"VC2!"), f"the component state starts with the plug-in's document: {data_a[:16]!r}")
h.check(b"<SineSynthState" in data_a and b"<Notes>" in data_a, "the saved state holds the pattern document")
# Two fresh instances draw their own random patterns.
h.check(data_a != data_b, "two fresh instances save different patterns")

for source in (a, b):
    out = source + ".again"
    _, stdout, _ = h.run("state", h.BUNDLE, "roundtrip", source, out)
    restored = open(out, "rb").read()
    original = open(source, "rb").read()
    h.check(restored == original, f"restoring {source} into a fresh instance gives the same bytes back")
    h.check("identical" in stdout, f"roundtrip reports identical: {stdout.strip()}")

# A known document survives the trip too, and a second trip changes nothing.
known = h.write_state("known.bin", h.pattern_state([(60, 0, 2), (24, 4, 3), (72, 31, 4)], total_steps=48))
h.run("state", h.BUNDLE, "roundtrip", known, h.path("known1.bin"))
h.run("state", h.BUNDLE, "roundtrip", h.path("known1.bin"), h.path("known2.bin"))
first = open(h.path("known1.bin"), "rb").read()
h.check(b'totalSteps="48"' in first and b'midiNote="72"' in first, "the restored document holds the known pattern")
h.check(first == open(h.path("known2.bin"), "rb").read(), "a restored state saves the same bytes again")


# --- A damaged state changes nothing and crashes nothing ---------------------------
#
# A host hands the plug-in whatever its project file holds. Bytes that are not
# a whole state document must leave a fresh instance as it was: the saved state
# afterwards is that of an untouched instance.

def f32(value):
    """The float value a setting holds, as the state writes it (widened to double)."""
    return struct.unpack("<f", struct.pack("<f", value))[0]


FRESH_SETTINGS = {"totalSteps": 32, "currentScale": 1, "rootNote": 60, "minMidiNote": 36, "maxMidiNote": 54,
                  "waveformType": 0, "attackTime": f32(0.01), "decayTime": f32(0.1), "sustainLevel": f32(0.7),
                  "releaseTime": f32(0.2), "pitchShiftSemitones": 24, "volumeLevel": f32(0.4), "isMuted": 0}


def read_document(data):
    """The state document inside the saved bytes, or None."""
    if len(data) < 9 or data[:4] != b"VC2!":
        return None
    length = struct.unpack_from("<I", data, 4)[0]
    try:
        return ET.fromstring(data[8:8 + length])
    except ET.ParseError:
        return None


def fresh_state_problems(data):
    """What in saved bytes differs from an untouched instance's state."""
    root = read_document(data)
    if root is None:
        return ["the saved state holds no document"]
    problems = []
    for name, expected in FRESH_SETTINGS.items():
        value = root.get(name)
        # Floats are written widened to double, in as many digits as they need.
        if value is None or f32(float(value)) != expected:
            problems.append(f"{name}={value} (fresh: {expected})")
    notes = root.find("Notes")
    notes = [] if notes is None else list(notes)
    if len(notes) != 5:
        problems.append(f"{len(notes)} notes (fresh: 5)")
    for note in notes:
        pitch, start, length = (int(note.get(k, "-1")) for k in ("midiNote", "startStep", "durationSteps"))
        if not (36 <= pitch <= 107 and 0 <= start <= 30 and 1 <= length <= 3 and note.get("velocity") == "100.0"):
            problems.append(f"note {note.attrib} is not one a fresh instance draws")
    presets = root.find("Presets")
    if presets is None or len(presets):
        problems.append("the preset slots are not all empty")
    return problems


# A valid state that differs from a fresh instance in every setting, the
# pattern and a preset slot; silent (muted, volume 0), so that a render shows
# whether any of it was taken.
source = ET.Element("SineSynthState", {
    "totalSteps": "48", "currentScale": "3", "rootNote": "62", "minMidiNote": "40", "maxMidiNote": "70",
    "waveformType": "2", "attackTime": "0.5", "decayTime": "0.25", "sustainLevel": "0.5", "releaseTime": "0.75",
    "pitchShiftSemitones": "0", "volumeLevel": "0.0", "isMuted": "1"})
source_notes = ET.SubElement(source, "Notes")
for pitch, start, length in [(60, 0, 4), (24, 8, 2), (72, 40, 8), (50, 16, 1), (55, 20, 3), (40, 30, 6)]:
    ET.SubElement(source_notes, "Note", {"midiNote": str(pitch), "startStep": str(start),
                                         "durationSteps": str(length), "velocity": "90.0"})
preset = ET.SubElement(ET.SubElement(source, "Presets"), "Preset", {"index": "2", "totalSteps": "16"})
ET.SubElement(ET.SubElement(preset, "Notes"), "Note", {"midiNote": "64", "startStep": "1"})
valid_text = '<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(source, encoding="unicode")
valid = h.state_blob(valid_text)

# The valid state is taken whole: the damaged ones below are damaged, not
# refused for another reason.
with open(h.path("valid.bin"), "wb") as f:
    f.write(valid)
h.run("state", h.BUNDLE, "roundtrip", h.path("valid.bin"), h.path("valid.out"))
valid_out = read_document(open(h.path("valid.out"), "rb").read())
h.check(valid_out is not None and valid_out.get("totalSteps") == "48" and valid_out.get("isMuted") == "1"
        and len(valid_out.find("Notes")) == 6 and len(valid_out.find("Presets")) == 1,
        "the undamaged source state is restored whole")

noise = random.Random(20240611)
header = valid[:8]


def with_length(length, text=valid_text.encode()):
    return struct.pack("<4sI", b"VC2!", length) + text + b"\0"


damaged = [
    ("empty file", b""),
    ("random bytes", bytes(noise.randrange(256) for _ in range(600))),
    ("a valid header before random bytes", header + bytes(noise.randrange(256) for _ in range(len(valid) - 8))),
    ("wrong magic", b"VC3!" + valid[4:]),
    ("magic in the wrong byte order", b"!2CV" + valid[4:]),
    ("length with the top bit set", with_length(0x80000000 | len(valid_text.encode()))),
    ("length of all ones", with_length(0xFFFFFFFF)),
    ("length zero", with_length(0)),
    ("text that is not XML", h.state_blob("this is no state at all")),
    ("XML whose root is never closed", h.state_blob(valid_text.replace("</SineSynthState>", ""))),
    ("XML with a tag left open", h.state_blob('<?xml version="1.0"?> <SineSynthState totalSteps="48" isMuted="1"')),
    ("XML with an unterminated attribute", h.state_blob('<SineSynthState totalSteps="48 isMuted="1"><Notes/></SineSynthState>')),
]
# A valid state cut short: inside the magic, the length, the declaration, the
# root's attributes, the notes, the presets and the closing tag. (Only the
# closing zero byte may go: the text before it is whole.)
for cut in (3, 7, 9, 30, 120, len(valid) // 2, len(valid) - 60, len(valid) - 4):
    damaged.append((f"valid state cut to {cut} of {len(valid)} bytes", valid[:cut]))

# The host's process must come back promptly with any of them: a host
# restores states on its message thread, and a hang there freezes it.
PROMPT_SECONDS = 60


def run_promptly(*args):
    """Runs the host like h.run, but a run longer than PROMPT_SECONDS fails."""
    try:
        return h.run(*args, expect_ok=False, timeout=PROMPT_SECONDS)
    except subprocess.TimeoutExpired:
        return None, "", f"still running after {PROMPT_SECONDS} s"


# One channel keeps these renders short; an LV2 or CLAP plug-in's ports are
# fixed, so through those it renders its two.
RENDER_CHANNELS = "2" if h.BUNDLE.rstrip("/").endswith((".lv2", ".clap")) else "1"


def check_restore(index, label, data, check_document=fresh_state_problems):
    """Restores `data` through the host, then renders with it. check_document
    lists what is wrong with the saved state afterwards; by default anything
    that differs from an untouched instance."""
    name = h.path(f"damaged{index}.bin")
    with open(name, "wb") as f:
        f.write(data)
    out = name + ".out"
    code, stdout, stderr = run_promptly("state", h.BUNDLE, "roundtrip", name, out)
    if not h.check(code == 0, f"{label}: the host hands it to the plug-in and saves again: exit {code}, {stderr.strip()}"):
        return
    problems = check_document(open(out, "rb").read())
    h.check(not problems, f"{label}: the instance stays untouched, but: {'; '.join(problems)}")

    # Playing after such a load: no crash, and for a refused state the fresh
    # (audible) pattern plays rather than the damaged state's silent one.
    wav = name + ".wav"
    code, _, stderr = run_promptly("render", h.BUNDLE, wav, "--state", name, "--sample-rate", "16000",
                                   "--channels", RENDER_CHANNELS, "--beats", "8")
    if h.check(code == 0, f"{label}: render with it succeeds: exit {code}, {stderr.strip()}"):
        rate, channels = wavfile.read_wav(wav)
        h.check(rate == 16000 and len(channels[0]) == 4 * rate, f"{label}: render length {len(channels[0])} samples")
        if check_document is fresh_state_problems:
            h.check(any(abs(x) > 0.01 for x in channels[0]), f"{label}: the fresh pattern sounds after the load")


for index, (label, data) in enumerate(damaged):
    check_restore(index, label, data)


# --- Pathological states of up to 1 MB ---------------------------------------------
#
# A damaged state on which the framework's XML parser never returned (a second
# declaration and text inside <Notes>, then a broken closing tag), and states
# built to make a parser recurse, loop or go quadratic.

HANGING_STATE = base64.b64decode(
    "VkMyIe4CAAA8P3htbCB2ZXJzaW9uPSIxLjAiIGVuY29kaW5nPSJVVEYtOCI/PiA8U2luZVN5bnRoU3RhdGUgdG90YWxTdGVwcz0iMzIiIGN1cnJlbnZTY2Fs"
    "ZT0iMSIgcm9vdE5vdGU9IjYwIiBtaW5NaWRpTm90ZT0iMzYiIG1heE1pZmlOb3RlPSI1NCIgd2F2ZWZvcm1UeXBlPSIwIiBndHRhY2tUaW1lPSIwLjAwOTk5"
    "OTk5OTc3NjQ4MjU4MiIgZGVjYXlUaW1lPSIwLjEwMDAwMDAwMTQ5MDExNjEiIHN1c3RhaW5MZXZlbD0iMC42OTk5OTk5ODgwNzkwNzEiIHJlbGVhc2VUaW1l"
    "PSIwLjIwMDAwMDAwMjk4MDIzMjIiIHBpdGNoU2hpZnRTZW1pdG9uZXM9IjI0IiBtYXhNaWRpTm90ZT0iMC40MDAwMDAwMDU5NjA0NjQ1IiBpc011dGVkPSIw"
    "Ij48Tm90ZXM+ZTw/eG1sIHZlcnNpb249IjEuMCIgZW5jb2Rpbmc9IlVURi04Ij8+bG9iaXR5PSIxMDAuMCIvPjxOb3RlIG1pZGlOb3RlPSI2MiIgc3RhcnRT"
    "dGVwPSIyLCIgZHVyYXRpb25TdGVwcz0iMSIgdmVsb2NpdHk9IjEwMC4wIi8+PC9Ob3Rlcz48UHJlc2V0cy8+PC9TaW5lU3ludGV0dGg+U2EA")
h.check(len(HANGING_STATE) == 531, f"the damaged state decodes to 531 bytes: {len(HANGING_STATE)}")

MEGABYTE = 1 << 20
DECLARATION = '<?xml version="1.0" encoding="UTF-8"?> '
# The silent valid state's root start tag: whatever of it a damaged state
# lets through shows up as a changed setting.
ROOT = valid_text[len(DECLARATION):valid_text.index(">") + 1]


def megabyte(before, piece, after=""):
    """`piece` repeated between `before` and `after` up to about 1 MB."""
    count = max(0, (MEGABYTE - len(before) - len(after)) // len(piece))
    return before + piece * count + after


def after_every_tag(insert):
    return valid_text.replace(">", ">" + insert)


def read_as(**expected):
    """A document check: the saved state afterwards has these root settings,
    and the notes given as `notes` (a count and one note's attributes)."""
    def problems_of(data):
        root = read_document(data)
        if root is None:
            return ["the saved state holds no document"]
        problems = [f"{k}={root.get(k)} (expected {v})" for k, v in expected.items()
                    if k != "notes" and root.get(k) != v]
        if "notes" in expected:
            count, attributes = expected["notes"]
            notes = list(root.find("Notes"))
            if len(notes) < count:
                problems.append(f"{len(notes)} notes (expected at least {count})")
            problems += [f"note {n.attrib}" for n in notes if any(n.get(k) != v for k, v in attributes.items())][:3]
        return problems
    return problems_of


def slot_problems(data, index, notes, **expected):
    """What in the saved state's only filled slot differs from the expected."""
    root = read_document(data)
    presets = [] if root is None or root.find("Presets") is None else list(root.find("Presets"))
    if len(presets) != 1 or presets[0].get("index") != str(index):
        return [f"filled slots {[p.get('index') for p in presets]} (expected only {index})"]
    problems = [f"slot {k}={presets[0].get(k)} (expected {v})" for k, v in expected.items() if presets[0].get(k) != v]
    if len(presets[0].find("Notes")) != notes:
        problems.append(f"{len(presets[0].find('Notes'))} notes in the slot (expected {notes})")
    return problems


NOTE_70 = {"midiNote": "70", "startStep": "0", "durationSteps": "1", "velocity": "100.0"}
pathological = [
    ("the damaged state that hung the framework's parser", HANGING_STATE, fresh_state_problems),
    ("declarations between text inside Notes",
     h.state_blob(megabyte(DECLARATION + ROOT + "<Notes>", "e" + DECLARATION + 'x="1"/>', "</Notes></SineSynthState>")),
     fresh_state_problems),
    ("a processing instruction after every tag", h.state_blob(after_every_tag("<?pi x?>")), fresh_state_problems),
    ("a declaration after every tag", h.state_blob(after_every_tag(DECLARATION)), fresh_state_problems),
    ("an unterminated declaration", h.state_blob(megabyte("<?xml version=\"1.0\" ", "?x> ")), fresh_state_problems),
    ("an unterminated comment", h.state_blob(megabyte(DECLARATION + ROOT + "<!--", "- -> --!>")), fresh_state_problems),
    ("an unterminated CDATA section", h.state_blob(megabyte(DECLARATION + ROOT + "<![CDATA[", "]] ]>")), fresh_state_problems),
    ("an unterminated attribute value", h.state_blob(megabyte(DECLARATION + ROOT[:-1] + ' a="', "x/>")), fresh_state_problems),
    ("deep nesting", h.state_blob(megabyte(DECLARATION + ROOT, "<a>")), fresh_state_problems),
    ("deep nesting, closed", h.state_blob(DECLARATION + ROOT + "<a>" * 100000 + "</a>" * 100000 + "</SineSynthState>"),
     fresh_state_problems),
    ("many closing tags", h.state_blob(megabyte(DECLARATION + ROOT, "</SineSynthState>")), fresh_state_problems),
    ("a DOCTYPE with nested brackets", h.state_blob(megabyte("<!DOCTYPE S [", '<!ENTITY a "<">')), fresh_state_problems),
    ("many distinct attribute names",
     h.state_blob(ROOT[:-1] + "".join(f' a{i}=""' for i in range(100000)) + "/>"), fresh_state_problems),
    ("one attribute many times", h.state_blob(megabyte(ROOT[:-1], ' a="1"', "/>")), fresh_state_problems),
    ("unknown entities", h.state_blob(megabyte(ROOT[:-1] + ' a="', "&x", '"/>')), fresh_state_problems),
    ("bytes that are not UTF-8",
     struct.pack("<II", 0x21324356, MEGABYTE) + (ROOT.encode() + b"\xe2" * MEGABYTE)[:MEGABYTE] + b"\0",
     fresh_state_problems),
    ("long attribute values and names",
     h.state_blob(DECLARATION + '<SineSynthState rootNote="' + "0" * 300000 + '61" attackTime="0.5' + "0" * 300000
                  + '" ' + "a" * 300000 + '="1"><Notes><Note midiNote="70"/></Notes></SineSynthState>'),
     read_as(rootNote="61", attackTime="0.5", notes=(1, NOTE_70))),
    ("a huge comment, CDATA section and text",
     h.state_blob(DECLARATION + '<SineSynthState rootNote="61"><!--' + "-" * 300000 + "--><![CDATA[" + "]" * 300000
                  + "]]>" + "text &amp; &LT;more " * 15000 + '<Notes><Note midiNote="70"/></Notes></SineSynthState>'),
     read_as(rootNote="61", notes=(1, NOTE_70))),
    ("a huge number of notes",
     h.state_blob(megabyte(DECLARATION + '<SineSynthState rootNote="61"><Notes>', '<Note midiNote="70"/>',
                           "</Notes></SineSynthState>")),
     read_as(rootNote="61", notes=(40000, NOTE_70))),
    ("a huge number of preset elements for one slot",
     h.state_blob(megabyte('<SineSynthState><Presets>', '<Preset index="3" rootNote="61"><Notes><Note/></Notes></Preset>',
                           '<Preset index="3" rootNote="62"/></Presets></SineSynthState>')),
     lambda data: slot_problems(data, 3, rootNote="62", notes=0)),
]

for index, (label, data, check_document) in enumerate(pathological, start=len(damaged)):
    h.check(len(data) <= MEGABYTE + 9, f"{label}: {len(data)} bytes")
    check_restore(index, label, data, check_document)
h.finish()
