"""The LV2 build against the VST3 build, both loaded by the project's host
through the framework's hosting of each format: `info` through LV2; the same
state and the same transport script (tempo changes, a host loop, jumps, a stop
and a start, host MIDI notes, uneven blocks) render the same samples through
both; a state saved through either format restores through the other to the
same document, and that document renders the same in both; the editor opened
as the LV2 UI shows the same pixels as the VST3 editor.

LV2's transport (time:Position) carries no loop points: a VST3 host's loop
points shift the pattern to the loop start, an LV2 host's loop is a jump back.
The loops here start on a multiple of the pattern's length, where the two agree.
Tempos are ones a 32-bit float holds exactly (time:beatsPerMinute is a float)."""

import os
import shutil
import sys

import formatcompare as fc
import hosttest as h

lv2_bundle = sys.argv[3]
h.setup()
vst3_bundle = h.BUNDLE
FORMATS = {"VST3": vst3_bundle, "LV2": lv2_bundle}

# --- info through LV2 ------------------------------------------------------------

_, out, _ = h.run("info", lv2_bundle)
fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)
for key, value in [("name", "Velmarino"), ("vendor", "Quenbar"), ("format", "LV2"), ("instrument", "yes"),
                   ("accepts midi", "yes"), ("parameters", "0"), ("editor", "yes"), ("default output", "stereo")]:
    h.check(fields.get(key) == value, f"LV2 info {key}: expected {value!r}, got {fields.get(key)!r}")

# --- The same samples through both formats ------------------------------------------

# 32 steps (8 beats) of overlapping melody and bass notes.
NOTES = [(60, 0, 5), (67, 2, 9), (36, 3, 4), (79, 7, 12), (72, 12, 3), (45, 20, 10), (64, 28, 4)]

SCRIPTS = {
    "tempo changes": ["--sample-rate", "48000", "--block-size", "512", "--bpm", "120", "--seconds", "9",
                      "--at", "2s:tempo=90", "--at", "5s:tempo=150.5", "--at", "7.25s:tempo=133"],
    "host loop": ["--sample-rate", "44100", "--block-size", "300", "--bpm", "133", "--start-beat", "6",
                  "--loop", "8:13", "--seconds", "8"],
    "jumps": ["--sample-rate", "48000", "--block-size", "256,100,777", "--bpm", "120", "--seconds", "8",
              "--at", "1.5s:jump=3.25", "--at", "3s:jump=0", "--at", "5000:jump=17.5", "--at", "6s:jump=2"],
    "stop and start": ["--sample-rate", "48000", "--block-size", "480", "--bpm", "110", "--seconds", "8",
                       "--at", "2s:stop", "--at", "2.5s:note-on=50", "--at", "3s:note-off=50",
                       "--at", "4s:start", "--at", "5s:stop", "--at", "5.5s:jump=1", "--at", "6s:start"],
    "host midi": ["--sample-rate", "48000", "--block-size", "512", "--bpm", "96", "--seconds", "6",
                  "--at", "1000:note-on=30", "--at", "20000:note-on=62/40", "--at", "90000:note-off=30",
                  "--at", "100000:note-off=62", "--at", "150000:note-on=70"],
}

fc.check_same_samples(FORMATS, NOTES, SCRIPTS)

# --- State across the formats -------------------------------------------------------


fc.check_state_across(FORMATS)

# A document written by hand reads the same through both formats: each saves
# it back in the plug-in's own form, the same bytes.
known = h.write_state("known.bin", h.pattern_state([(60, 0, 2), (24, 4, 3), (72, 31, 4)], total_steps=48))
restored = {}
for format_name, bundle in FORMATS.items():
    h.run("state", bundle, "roundtrip", known, h.path(f"known.{format_name}.bin"))
    restored[format_name] = fc.document(open(h.path(f"known.{format_name}.bin"), "rb").read())
h.check(restored["LV2"] is not None and b'totalSteps="48"' in restored["LV2"] and restored["LV2"] == restored["VST3"],
        "a known document restored through LV2 saves the same document as through VST3")

# --- The editor ---------------------------------------------------------------------------
#
# Opened as the plug-in's LV2 UI (an X11 UI embedded by the host) and as its
# VST3 editor, with the same pattern: the same pixels (a few may differ in
# the large window: formatcompare.check_same_editor).

h.use_private_display()
fc.check_same_editor(FORMATS, known)

# --- Another copy where LV2 hosts look ------------------------------------------------
#
# An LV2 host keeps the first plug-in it finds for a URI, and the framework
# reads ~/.lv2 before the bundle given: the host refuses rather than test the
# other copy.

home = h.path("home")
shutil.copytree(lv2_bundle, os.path.join(home, ".lv2", "Velmarino.lv2"))
real_home = os.environ.get("HOME")
os.environ["HOME"] = home
try:
    code, _, stderr = h.run("info", lv2_bundle, expect_ok=False)
    h.check(code == 1 and "would be loaded instead" in stderr and "/.lv2/Velmarino.lv2" in stderr,
            f"a copy in ~/.lv2 stops the host from loading the build's bundle: exit {code}, {stderr.strip()}")
    code, stdout, _ = h.run("info", os.path.join(home, ".lv2", "Velmarino.lv2"), expect_ok=False)
    h.check(code == 0 and "format: LV2" in stdout, f"the copy in ~/.lv2 itself loads: exit {code}")
finally:
    if real_home is None:
        del os.environ["HOME"]
    else:
        os.environ["HOME"] = real_home

h.finish()
