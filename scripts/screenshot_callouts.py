#!/usr/bin/python3
"""Numbered callouts on the user guide's pictures of the plug-in window.

    screenshot_callouts.py demo-state OUT.bin
        writes the saved state the pictures show (a short minor-key pattern with
        a bass line, two filled preset slots)

    screenshot_callouts.py draw SNAPSHOT.png BOUNDS.json PAINTED.png GUIDE.md OUT.png
        SNAPSHOT.png  the window as the host's `snapshot` command read it from
                      the X server (the real plug-in, loaded through VST3)
        BOUNDS.json   where each control lies, from VelmarinoEditorBounds
        PAINTED.png   the same editor as VelmarinoEditorBounds painted it
        GUIDE.md      the user guide whose table of controls the numbers match

Drawing fails when a control named in a callout is not in the window, when a
control of the window has no callout, when the bounds do not belong to the
snapshot (the two pictures of the window differ), or when a number's row in
the guide's table does not name the label the control shows.
"""

import json
import re
import struct
import sys
import xml.etree.ElementTree as ET

from PIL import Image, ImageChops, ImageDraw, ImageFont

# Number, the editor members the callout frames, the label the guide's table
# gives for it (the text the control shows, or a name in brackets for a
# control without text), and where the number's badge sits so that it hides no
# text: "in" inside the frame's left end (buttons with centred text), "out"
# just left of the frame, "right" just right of it, "above" over its top edge,
# "corner" inside the top-left corner (the grid). The order is the order of
# the guide's table.
CALLOUTS = [
    (1, ["gridViewport"], "(step grid)", "corner"),
    (2, ["zoomInButton", "zoomOutButton"], "+ / -", "out"),
    (3, ["rowHeightField"], "(row height)", "out"),
    (4, ["shiftLeftButton", "shiftRightButton"], "< / >", "in"),
    (5, ["sizeButton"], "L / S", "out"),
    (6, ["loopLengthField"], "(loop length)", "out"),
    (7, ["doubleLoopButton"], "×2", "out"),
    (8, ["scaleBox"], "(scale)", "out"),
    (9, ["keyBox"], "(key)", "out"),
    (10, ["maxNoteField"], "(highest note)", "out"),
    (11, ["minNoteField"], "(lowest note)", "out"),
    (12, ["octaveUpButton", "octaveDownButton"], "^ / v", "right"),
    (13, ["noteLengthBox"], "(note length)", "out"),
    (14, ["noteCountField"], "(note count)", "above"),
    (15, ["newButton"], "New", "out"),
    (16, ["addButton"], "Add", "out"),
    (17, ["thinButton"], "thin", "out"),
    (18, ["timingButton"], "timing", "out"),
    (19, ["randomizePitchesButton"], "Randomize Pitches", "out"),
    (20, ["duplicateButton"], "Duplicate", "in"),
    (21, ["clearMainButton"], "Clear", "out"),
    (22, ["undoButton"], "Undo", "out"),
    (23, ["redoButton"], "Redo", "out"),
    (24, ["keepButton"], "Keep", "in"),
    (25, [f"slotButtons[{i}]" for i in range(8)], "1 … 8", "out"),
    (26, ["mainMidiButton"], "main midi", "out"),
    (27, ["bassMidiButton"], "bass midi +2oct", "out"),
    (28, ["openFolderButton"], "Open Folder", "out"),
    (29, ["waveformBox"], "(waveform)", "out"),
    (30, ["muteToggle"], "MUTE:", "above"),
    (31, ["volumeField"], "Volume:", "out"),
    (32, ["pitchShiftField"], "Pitch Shift:", "out"),
    (33, ["attackField", "attackSlider"], "A:", "in"),
    (34, ["decayField", "decaySlider"], "D:", "in"),
    (35, ["sustainField", "sustainSlider"], "S:", "in"),
    (36, ["releaseField", "releaseSlider"], "R:", "in"),
    (37, ["bassNoteButton"], "bass note", "in"),
    (38, ["var1Button", "var2Button", "var3Button", "var4Button"], "var1 … var4", "right"),
    (39, ["bassPitchButton"], "R-pitch", "out"),
    (40, ["bassTimingButton"], "Timing", "right"),
    (41, ["clearBassButton"], "Clear", "right"),
]

# Controls without text of their own, and the caption beside them that the
# guide's label repeats.
CAPTIONS = {"muteToggle": "muteLabel", "volumeField": "volumeLabel", "pitchShiftField": "pitchShiftLabel",
            "attackField": "attackLabel", "decayField": "decayLabel", "sustainField": "sustainLabel",
            "releaseField": "releaseLabel"}

# Kinds that only caption or frame other controls and need no callout.
NOT_CONTROLS = {"Label", "GroupComponent"}

# The pictures may differ only where the window moves by itself or follows
# the pointer: the grid's play cursor and a button under the pointer.
MOST_DIFFERING_PIXELS = 0.01

ACCENT = (255, 64, 129)
MARGIN = 12          # white border around the window, room for badges at its edges
RADIUS = 7
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"


def fail(message):
    print(f"screenshot_callouts: {message}", file=sys.stderr)
    sys.exit(1)


def demo_state(out_path):
    melody = [(45, 0, 2), (48, 2, 2), (52, 4, 4), (50, 8, 2), (48, 10, 2), (47, 12, 4), (45, 16, 2), (48, 18, 2),
              (52, 20, 2), (53, 22, 2), (52, 24, 4), (50, 28, 2), (47, 30, 2)]
    bass = [(21, 0, 6), (21, 6, 2), (29, 8, 8), (24, 16, 6), (28, 24, 8)]
    settings = {"totalSteps": "32", "currentScale": "2", "rootNote": "57", "minMidiNote": "36", "maxMidiNote": "54",
                "waveformType": "1", "attackTime": "0.01", "decayTime": "0.2", "sustainLevel": "0.6",
                "releaseTime": "0.3", "pitchShiftSemitones": "24", "volumeLevel": "0.4", "isMuted": "0"}

    def add_notes(parent, notes):
        element = ET.SubElement(parent, "Notes")
        for pitch, start, length in notes:
            ET.SubElement(element, "Note", {"midiNote": str(pitch), "startStep": str(start),
                                            "durationSteps": str(length), "velocity": "100.0"})

    root = ET.Element("SineSynthState", settings)
    add_notes(root, melody + bass)
    presets = ET.SubElement(root, "Presets")
    for index, notes in ((0, melody + bass), (1, melody)):
        add_notes(ET.SubElement(presets, "Preset", {"index": str(index), **settings}), notes)

    text = ('<?xml version="1.0" encoding="UTF-8"?> ' + ET.tostring(root, encoding="unicode")).encode("utf-8")
    with open(out_path, "wb") as f:
        f.write(struct.pack("<II", 0x21324356, len(text)) + text + b"\0")


def union(rectangles):
    x0 = min(r[0] for r in rectangles)
    y0 = min(r[1] for r in rectangles)
    x1 = max(r[0] + r[2] for r in rectangles)
    y1 = max(r[1] + r[3] for r in rectangles)
    return x0, y0, x1 - x0, y1 - y0


def guide_rows(guide_path):
    """{number: label} from the rows of the guide's table of controls: | N | label | ..."""
    rows = {}
    with open(guide_path, encoding="utf-8") as f:
        for line in f:
            match = re.match(r"\|\s*(\d+)\s*\|\s*([^|]*?)\s*\|", line)
            if match:
                rows[int(match.group(1))] = match.group(2).replace("`", "").replace("\\", "")
    return rows


def check_label(number, members, controls, label):
    """A label that is not a bracketed description is made of the texts the
    controls show (for a control without text, the caption beside it)."""
    if label.startswith("("):
        return
    if members[0] in CAPTIONS:
        shown = [controls[CAPTIONS[members[0]]]["text"]]
    else:
        shown = [controls[m]["text"] for m in members]
    if " … " in label:   # a row of controls: the first and the last text
        fits = label.split(" … ") == [shown[0], shown[-1]]
    else:                 # one control, or alternatives: "L / S" shows one of them
        fits = set(shown) <= set(label.split(" / "))
    if not fits:
        fail(f"callout {number}: the label '{label}' is not what the window shows ({', '.join(shown)})")


def draw(snapshot_path, bounds_path, painted_path, guide_path, out_path):
    snapshot = Image.open(snapshot_path).convert("RGB")
    painted = Image.open(painted_path).convert("RGB")
    with open(bounds_path, encoding="utf-8") as f:
        layout = json.load(f)

    if snapshot.size != (layout["width"], layout["height"]) or painted.size != snapshot.size:
        fail(f"the snapshot is {snapshot.size}, the bounds describe a {layout['width']}x{layout['height']} window")

    differing = sum(1 for p in ImageChops.difference(snapshot, painted).getdata() if max(p) > 16)
    share = differing / (snapshot.size[0] * snapshot.size[1])
    if share > MOST_DIFFERING_PIXELS:
        fail(f"the bounds do not belong to this snapshot: {share:.1%} of the pixels differ")

    controls = {c["member"]: c for c in layout["controls"]}
    named = {m for _, members, _, _ in CALLOUTS for m in members}
    for member in sorted(named):
        if member not in controls or not controls[member]["visible"]:
            fail(f"the window has no control '{member}' (named in a callout)")
    for member, control in controls.items():
        if control["kind"] not in NOT_CONTROLS and member not in named:
            fail(f"the window's control '{member}' ({control['kind']} '{control['text']}') has no callout")

    rows = guide_rows(guide_path)
    for number, members, label, _ in CALLOUTS:
        check_label(number, members, controls, label)
        if rows.get(number) != label:
            fail(f"the guide's table has '{rows.get(number)}' in row {number}, the picture calls it '{label}'")

    picture = Image.new("RGB", (snapshot.width + 2 * MARGIN, snapshot.height + 2 * MARGIN), (255, 255, 255))
    picture.paste(snapshot, (MARGIN, MARGIN))
    pen = ImageDraw.Draw(picture)
    font = ImageFont.truetype(FONT, 9)

    def frame(member):
        x, y, w, h = controls[member]["bounds"]
        return x + MARGIN, y + MARGIN, w, h

    for _, members, _, _ in CALLOUTS:
        for member in members:
            x, y, w, h = frame(member)
            pen.rectangle([x, y, x + w - 1, y + h - 1], outline=ACCENT)

    radius = RADIUS
    for number, members, _, anchor in CALLOUTS:  # badges last, over every frame
        x, y, w, h = union([frame(m) for m in members])
        cx, cy = {"in": (x + radius + 1, y + h // 2), "out": (x - radius + 1, y + h // 2),
                  "right": (x + w + radius - 1, y + h // 2), "above": (x + w // 2, y - radius + 3),
                  "corner": (x + radius + 4, y + radius + 4)}[anchor]
        pen.ellipse([cx - radius, cy - radius, cx + radius, cy + radius], fill=ACCENT, outline=(255, 255, 255))
        pen.text((cx, cy), str(number), fill=(255, 255, 255), font=font, anchor="mm")

    picture.save(out_path, optimize=True)
    print(f"{out_path}: {len(CALLOUTS)} callouts, {share:.2%} of the pixels differ from the painted editor")


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "demo-state":
        demo_state(sys.argv[2])
    elif len(sys.argv) == 7 and sys.argv[1] == "draw":
        draw(*sys.argv[2:])
    else:
        fail(__doc__)
