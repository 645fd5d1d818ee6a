"""Bad inputs: one line on stderr, a non-zero exit code, and never a crash."""

import os

import hosttest as h

h.setup()
os.makedirs(h.path("broken.vst3/Contents/x86_64-linux"), exist_ok=True)
with open(h.path("broken.vst3/Contents/x86_64-linux/broken.so"), "wb") as f:
    f.write(b"this is not a shared library")
with open(h.path("garbage.so.vst3"), "w") as f:
    f.write("plain text")
os.makedirs(h.path("readonly"), exist_ok=True)
unwritable = h.path("no/such/folder/out.wav")
good_wav = h.path("out.wav")

B = h.BUNDLE
cases = [
    # (arguments, text the error must contain)
    (["info", h.path("missing.vst3")], "no plug-in bundle"),
    (["info", h.path("broken.vst3")], "cannot load"),
    (["info", h.path("garbage.so.vst3")], "cannot load"),
    (["info", h.path("readonly")], "not a VST3 bundle"),
    (["render", h.path("missing.vst3"), good_wav], "no plug-in bundle"),
    (["render", B, unwritable], "cannot write WAV file"),
    (["render", B, h.path("readonly")], "cannot write WAV file"),
    (["render", B, good_wav, "--state", h.path("missing.bin")], "cannot read state file"),
    (["render", B, good_wav, "--state", h.path("readonly")], "cannot read state file"),
    (["render", B, good_wav, "--events", unwritable], "cannot write event log"),
    (["render", B, good_wav, "--blocks", unwritable], "cannot write block list"),
    (["render", B, good_wav, "--sample-rate", "fast"], "bad value for --sample-rate"),
    (["render", B, good_wav, "--sample-rate", "0"], "bad value for --sample-rate"),
    (["render", B, good_wav, "--block-size", "0"], "bad value for --block-size"),
    (["render", B, good_wav, "--block-size", "1,,x"], "bad value for --block-size"),
    (["render", B, good_wav, "--bpm", "-5"], "bad value for --bpm"),
    (["render", B, good_wav, "--bpm", "nan"], "bad value for --bpm"),
    (["render", B, good_wav, "--start-beat", "inf"], "bad value for --start-beat"),
    (["render", B, good_wav, "--loop", "4"], "bad value for --loop"),
    (["render", B, good_wav, "--at", "100:dance"], "unknown action"),
    (["render", B, good_wav, "--at", "-3:stop"], "bad value for --at"),
    (["render", B, good_wav, "--at", "10:note-on=128"], "bad value for --at note-on"),
    (["render", B, good_wav, "--at", "stop"], "bad value for --at"),
    (["render", B, good_wav, "--channels", "6"], "bad value for --channels"),
    (["render", B, good_wav, "--bits", "20"], "bad value for --bits"),
    (["render", B, good_wav, "--seconds", "-1"], "render length"),
    (["render", B, good_wav, "--seconds", "1e300"], "render length"),
    (["render", B, good_wav, "--samples", "0"], "bad value for --samples"),
    (["render", B, good_wav, "--bpm", "none", "--beats", "4"], "needs a tempo"),
    (["render", B, good_wav, "--frobnicate"], "unknown render option"),
    (["render", B, good_wav, "--bpm"], "needs a value"),
    (["render", B], "render needs"),
    (["state", B, "save", unwritable], "cannot write state file"),
    (["state", B, "roundtrip", h.path("missing.bin")], "cannot read state file"),
    (["state", B, "rewind", good_wav], "unknown state mode"),
    (["state", h.path("missing.vst3"), "save", h.path("s.bin")], "no plug-in bundle"),
    # Without X11 (the Windows host) every snapshot says so instead.
    (["snapshot", B, unwritable], "needs an X11 display" if h.on_windows() else "cannot write PNG file"),
    (["snapshot", B, h.path("s.png"), "--size", "huge"], "needs an X11 display" if h.on_windows() else "bad value for --size"),
    (["snapshot", B, h.path("s.png"), "--state", h.path("missing.bin")],
     "needs an X11 display" if h.on_windows() else "cannot read state file"),
    (["snapshot", B, h.path("s.png"), "--state"], "needs an X11 display" if h.on_windows() else "needs a value"),
    (["dance"], "unknown command"),
]

for args, expected in cases:
    code, out, err = h.run(*args, expect_ok=False)
    lines = [line for line in err.splitlines() if line.strip()]
    label = " ".join(os.path.basename(str(a)) for a in args)
    h.check(code > 0, f"{label}: exit code {code} (expected a failure code, not success or a signal)")
    h.check(len(lines) == 1, f"{label}: one line on stderr, got {lines}")
    h.check(bool(lines) and expected in lines[0], f"{label}: stderr {lines} should mention {expected!r}")

# A file that holds no state is handed to the plug-in, which ignores it: the
# render still succeeds.
with open(h.path("noise.bin"), "wb") as f:
    f.write(os.urandom(300))
code, _, err = h.run("render", B, good_wav, "--seconds", "0.5", "--state", h.path("noise.bin"), expect_ok=False)
h.check(code == 0, f"render with a state file of noise succeeds: {code} {err.strip()}")
h.finish()
