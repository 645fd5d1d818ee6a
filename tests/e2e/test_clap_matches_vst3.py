"""The CLAP build against the VST3 build, both loaded by the project's host:
`info` through CLAP; the same state and the same transport scripts (tempo
changes, a host loop, jumps, a stop and a start, host notes and a controller,
blocks of 1 to 4096 samples) render the same samples through both; a state
saved through either format restores through the other to the same document,
and that document renders the same in both; the editor opened through the
CLAP GUI extension shows the same pixels as the VST3 editor (on Linux, where
the host can read an editor's pixels).

CLAP carries the song position as a fixed-point number of beats (31
fractional bits); VST3 carries a double. The positions differ by less than
2^-31 beats, about 0.00001 samples at 48 kHz and 120 bpm; the plug-in takes a
position within a thousandth of a sample of a whole sample or of a step
boundary to lie on it, so both formats play the same samples.

Host MIDI controllers: the framework's VST3 hosting hands them over as
parameter changes on a block's first sample, CLAP on their own sample; the
scripts put them on block starts."""

import sys

import formatcompare as fc
import hosttest as h
from pngfile import read_png

clap_file = sys.argv[3]
h.setup()
vst3_bundle = h.BUNDLE
FORMATS = {"VST3": vst3_bundle, "CLAP": clap_file}


def info(bundle):
    _, out, _ = h.run("info", bundle)
    return dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)


# --- info through CLAP ----------------------------------------------------------------

clap_info, vst3_info = info(clap_file), info(vst3_bundle)
for key, value in [("name", "Velmarino"), ("vendor", "Quenbar"), ("format", "CLAP"), ("instrument", "yes"),
                   ("accepts midi", "yes"), ("produces midi", "no"), ("parameters", "0"), ("editor", "yes"),
                   ("input buses", "0 (-)"), ("output buses", "1 (Output)"), ("default output", "stereo"),
                   ("accepted outputs", "stereo"), ("category", "instrument|synthesizer"),
                   ("version", vst3_info.get("version"))]:
    h.check(clap_info.get(key) == value, f"CLAP info {key}: expected {value!r}, got {clap_info.get(key)!r}")

# --- The same samples through both formats -----------------------------------------------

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
    # The framework's VST3 hosting sends a controller as a parameter change,
    # which it always puts on the block's first sample; CLAP takes it as a
    # MIDI event on its own sample. The controllers here fall on block starts.
    "host notes and a controller": [
        "--sample-rate", "48000", "--block-size", "512", "--bpm", "96", "--seconds", "6",
        "--at", "1000:note-on=30", "--at", "20000:note-on=62/40", "--at", "30208:cc=64/127",
        "--at", "90000:note-off=30", "--at", "100000:note-off=62", "--at", "119808:cc=64/0",
        "--at", "150000:note-on=70/1", "--at", "160000:note-off=70"],
    "blocks of 1 to 4096 samples": ["--sample-rate", "48000", "--block-size", "1,4096,7,1000,64,3,4095,2,511",
                                    "--bpm", "120", "--seconds", "6", "--at", "3s:jump=5.5"],
    "steps on block edges": ["--sample-rate", "48000", "--block-size", "1000", "--bpm", "120", "--seconds", "9"],
    "single samples": ["--sample-rate", "44100", "--block-size", "1", "--bpm", "133", "--seconds", "1.5"],
    "4096 samples": ["--sample-rate", "96000", "--block-size", "4096", "--bpm", "97.3", "--seconds", "6",
                     "--at", "2s:jump=7", "--at", "4s:stop", "--at", "4.5s:start"],
}


fc.check_same_samples(FORMATS, NOTES, SCRIPTS)

# --- State across the formats -------------------------------------------------------


fc.check_state_across(FORMATS)

# The CLAP state is the plug-in's document alone: nothing of a wrapper after it.
clap_saved = open(h.path("saved-by-CLAP.bin"), "rb").read()
h.check(fc.document(clap_saved) == clap_saved, "the CLAP state holds the plug-in's document and nothing else")

# --- The editor ---------------------------------------------------------------------------
#
# Opened through the CLAP GUI extension (an X11 window embedded by the host)
# and as the VST3 editor, with the same pattern: the same pixels
# (formatcompare.check_same_editor).

known = h.write_state("known.bin", h.pattern_state([(60, 0, 2), (24, 4, 3), (72, 31, 4)], total_steps=48))
if not h.on_windows():   # the snapshot reads an X server's pixels
    h.use_private_display()
if not h.on_windows():
    fc.check_same_editor(FORMATS, known)

# The play cursor: with the transport rolling (the host plays a block from a
# beat), the editor repaints on its own timer, which runs through the CLAP
# timer support the host offers, and shows the cursor on that beat's step.
GRID_LEFT = 55   # the grid's first step, right of the keyboard strip


def cursor_column(rows):
    """The editor column holding the most play-cursor pixels (bright yellow)."""
    counts = {}
    for row in rows[5:390]:
        for x, (r, g, b) in enumerate(row[:560]):
            if r > 200 and g > 200 and b < 80:
                counts[x] = counts.get(x, 0) + 1
    return max(counts, key=counts.get) if counts else None


if not h.on_windows():
    columns = {}
    for beat in ("3.5", "6.25"):
        pictures = {}
        for format_name, bundle in FORMATS.items():
            picture = h.path(f"editor-playing-at-{beat}.{format_name}.png")
            h.run("snapshot", bundle, picture, "--state", known, "--playing-at", beat)
            pictures[format_name] = read_png(picture)[2]
        differing = fc.differing_pixels(pictures["VST3"], pictures["CLAP"])
        h.check(differing == 0, f"playing at beat {beat}, the editor looks the same through CLAP as through VST3: "
                                f"{differing} pixels differ")
        columns[beat] = cursor_column(pictures["CLAP"])
    first, second = columns["3.5"], columns["6.25"]
    h.check(first is not None and second is not None and first > GRID_LEFT
            and abs((second - GRID_LEFT) - (first - GRID_LEFT) * 25 / 14) <= 2,
            f"the play cursor stands on step 14 at beat 3.5 and on step 25 at beat 6.25: columns {first}, {second}")

h.finish()
