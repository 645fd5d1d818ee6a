"""The plug-in's state through the VST3 component state: saved from one
instance and restored into a fresh one, it comes back byte for byte."""

import hosttest as h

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
h.finish()
