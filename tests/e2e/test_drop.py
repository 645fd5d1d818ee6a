"""A MIDI file dragged onto the open editor through the X server: the host
opens the real editor of the built bundle, a drag source (xdnd_source.py)
drags a file onto the step grid as a file manager would, the grid lights its
outline while the file is over it, and after the drop the saved state holds the
file's notes and loop length."""

import os
import struct
import subprocess
import xml.etree.ElementTree as ET

import hosttest as h
from xdnd_source import DragSource

h.setup()

h.use_private_display()

VIEWPORT = (5, 5, 561, 392)   # the grid's viewport in the compact editor: x, y, width, height
DROP_OUTLINE = (0x00, 0xFF, 0x7F)


def variable_length(value):
    groups = [value & 0x7F]
    value >>= 7
    while value:
        groups.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(groups)


def midi_file(division, notes):
    """Type 1, one track: notes [(start tick, length ticks, key, velocity)] in time order, not overlapping."""
    events, now = b"", 0
    for tick, status, key, velocity in sorted([(s, 0x90, k, v) for s, n, k, v in notes]
                                              + [(s + n, 0x80, k, 0) for s, n, k, v in notes]):
        events += variable_length(tick - now) + bytes([status, key, velocity])
        now = tick
    events += b"\x00\xff\x2f\x00"
    return (b"MThd" + struct.pack(">IHHH", 6, 1, 1, division)
            + b"MTrk" + struct.pack(">I", len(events)) + events)


def outline_pixels(image_data, width, area):
    """Pixels of the drop outline's colour inside area (x, y, w, h) of a 32-bit BGRX image."""
    x0, y0, w, hgt = area
    count = 0
    for y in range(y0, y0 + hgt):
        row = y * width * 4
        for x in range(x0, x0 + w):
            b, g, r = image_data[row + 4 * x:row + 4 * x + 3]
            if abs(r - DROP_OUTLINE[0]) < 30 and abs(g - DROP_OUTLINE[1]) < 30 and abs(b - DROP_OUTLINE[2]) < 30:
                count += 1
    return count


def grab(source, window, width, height):
    return source.display.create_resource_object("window", window).get_image(
        0, 0, width, height, 2, 0xFFFFFFFF).data  # 2: ZPixmap


riff = h.path("riff.mid")
with open(riff, "wb") as f:
    # Bar 1 beat 1 for an eighth, bar 3 step 3 for three sixteenths: 48 steps.
    f.write(midi_file(480, [(0, 240, 60, 100), (480 * 8 + 120 * 3, 360, 67, 90)]))
expected_notes = [(60, 0, 2, 100.0), (67, 35, 3, 90.0)]

state = h.write_state("before.bin", h.pattern_state([(40, 0, 2), (50, 40, 4)], total_steps=64))
hold = h.path("dropped")
saved = h.path("after.bin")

host = subprocess.Popen([h.HOST, "snapshot", h.BUNDLE, h.path("after.png"), "--state", state,
                         "--hold-until", hold, "--save-state", saved],
                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
try:
    line = host.stdout.readline().strip()
    h.check(line.startswith("editor window 0x"), f"the host shows the editor: {line!r}")
    window = int(line.split("0x")[1], 16)

    source = DragSource([riff])
    origin = source.root.translate_coords(source.display.create_resource_object("window", window), 0, 0)
    x = origin.x + VIEWPORT[0] + VIEWPORT[2] // 2
    y = origin.y + VIEWPORT[1] + VIEWPORT[3] // 2

    before = outline_pixels(grab(source, window, 700, 500), 700, VIEWPORT)
    source.enter(x, y)
    h.check(source.pump(5, lambda: source.selection_requests > 0), "the editor asks for the dragged files")
    # A move once the files are known lets the grid see the drag.
    for step in range(1, 6):
        source.move(x + 3 * step, y + 2 * step)
        source.pump(0.2)
    h.check(source.accepted is True, "the editor accepts the drag")
    during = outline_pixels(grab(source, window, 700, 500), 700, VIEWPORT)
    h.check(before < 50 and during > 1000,
            f"the grid lights its outline while the file is over it ({before} -> {during} pixels)")

    source.drop()
    h.check(source.pump(5, lambda: source.finished), "the editor finishes the drop")
    source.pump(1.0)
    after = outline_pixels(grab(source, window, 700, 500), 700, VIEWPORT)
    h.check(after < 50, f"the outline goes out after the drop ({after} pixels)")
    print(f"outline pixels before, during and after the drag: {before}, {during}, {after}")
    source.close()
finally:
    open(hold, "w").close()
    try:
        host.wait(timeout=60)
    except subprocess.TimeoutExpired:
        host.kill()
        host.wait()
h.check(host.returncode == 0, f"the host ends cleanly ({host.returncode}): {host.stderr.read().strip()}")

if h.check(os.path.exists(saved), "the host saved the state after the drop"):
    data = open(saved, "rb").read()
    length = struct.unpack_from("<I", data, 4)[0]
    document = ET.fromstring(data[8:8 + length])
    notes = [(int(n.get("midiNote")), int(n.get("startStep")), int(n.get("durationSteps")), float(n.get("velocity")))
             for n in document.find("Notes")]
    h.check(notes == expected_notes, f"the pattern is the file's notes: {notes}")
    h.check(document.get("totalSteps") == "48", f"the loop holds them: {document.get('totalSteps')} steps")
    print(f"pattern after the drop: {notes} in {document.get('totalSteps')} steps")

h.finish()
