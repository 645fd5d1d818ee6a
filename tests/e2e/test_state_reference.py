"""The same pattern saves the same bytes whichever build saves it: a known
state, and a damaged one, are restored and saved again by this build's host
and plug-in and by a reference build's (the Linux build, when this one is a
Windows build run under wine)."""

import os
import subprocess
import sys

import hosttest as h

reference_host, reference_bundle = sys.argv[3], sys.argv[4]
h.setup()


def reference_roundtrip(source, target):
    proc = subprocess.run([reference_host, "state", reference_bundle, "roundtrip", source, target],
                          capture_output=True, text=True, timeout=300)
    if proc.returncode != 0:
        raise AssertionError(f"reference host failed ({proc.returncode}): {proc.stderr.strip()}")


cases = {
    "known": h.pattern_state([(60, 0, 2), (24, 4, 3), (72, 31, 4), (127, 127, 128)], total_steps=48,
                             attack=0.0123, volume=0.77, shift=-7),
    "slots": h.pattern_state([(36, 1, 1)]).replace(
        "<Presets />", '<Presets><Preset index="3" rootNote="62" attackTime="0.3"><Notes>'
                       '<Note midiNote="40" startStep="2" durationSteps="5" velocity="100.0" /></Notes></Preset>'
                       "</Presets>"),
}

for name, document in cases.items():
    source = h.write_state(f"{name}.bin", document)
    ours, theirs = h.path(f"{name}.ours"), h.path(f"{name}.reference")
    h.run("state", h.BUNDLE, "roundtrip", source, ours)
    reference_roundtrip(source, theirs)
    ours_bytes, reference_bytes = open(ours, "rb").read(), open(theirs, "rb").read()
    h.check(len(ours_bytes) > 100 and ours_bytes == reference_bytes,
            f"{name}: this build saves {len(ours_bytes)} bytes, the reference {len(reference_bytes)}; "
            f"they {'match' if ours_bytes == reference_bytes else 'differ'}")
    if name == "slots":
        h.check(b'index="3"' in ours_bytes, "the slot survives the trip")

h.finish()
