"""The same pattern renders the same samples whichever build plays it: each
waveform, with a pattern of overlapping notes, host MIDI and a release, is
rendered by this build's host and plug-in and by a reference build's (the Linux
build, when this one is a Windows build run under wine), and every sample of
the two WAV files must be equal."""

import subprocess
import sys

import hosttest as h
import wavfile

reference_host, reference_bundle = sys.argv[3], sys.argv[4]
h.setup()

RENDER_OPTIONS = ["--sample-rate", "44100", "--bpm", "133", "--block-size", "300", "--seconds", "4",
                  "--at", "1000:note-on=30", "--at", "90000:note-off=30"]
NOTES = [(60, 0, 5), (67, 2, 9), (24, 3, 4), (79, 7, 12), (100, 12, 3), (45, 20, 30)]

for waveform, name in enumerate(["sine", "triangle", "square", "sawtooth"]):
    state = h.write_state(f"{name}.bin", h.pattern_state(
        NOTES, waveform=waveform, attack=0.02, decay=0.15, sustain=0.6, release=0.3, shift=12, volume=0.9))
    ours, theirs = h.path(f"{name}.ours.wav"), h.path(f"{name}.reference.wav")
    h.run("render", h.BUNDLE, ours, "--state", state, *RENDER_OPTIONS)
    proc = subprocess.run([reference_host, "render", reference_bundle, theirs, "--state", state, *RENDER_OPTIONS],
                          capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise AssertionError(f"reference host failed ({proc.returncode}): {proc.stderr.strip()}")

    _, our_channels = wavfile.read_wav(ours)
    _, reference_channels = wavfile.read_wav(theirs)
    h.check(any(x != 0.0 for x in our_channels[0]), f"{name}: the render has sound")
    differing = sum(1 for a, b in zip(our_channels[0], reference_channels[0]) if a != b)
    h.check(len(our_channels[0]) == len(reference_channels[0]) and differing == 0,
            f"{name}: {len(our_channels[0])} samples here, {len(reference_channels[0])} in the reference; "
            f"{differing} differ")

h.finish()
