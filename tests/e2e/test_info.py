"""`info` shows the plug-in as a host sees it through VST3."""

import hosttest as h

h.setup()
_, out, _ = h.run("info", h.BUNDLE)
fields = dict(line.split(": ", 1) for line in out.splitlines() if ": " in line)

for key, value in [("name", "Velmarino"), ("vendor", "Quenbar"), ("category", "Instrument|Synth"),
                   ("version", "1.0.0"), ("format", "VST3"), ("instrument", "yes"), ("accepts midi", "yes"),
                   ("produces midi", "no"), ("midi effect", "no"), ("parameters", "0"), ("editor", "yes"),
                   ("default output", "stereo"), ("default input", "disabled")]:
    h.check(fields.get(key) == value, f"info {key}: expected {value!r}, got {fields.get(key)!r}")

outputs = fields.get("accepted outputs", "").split()
h.check("stereo" in outputs and "mono" in outputs, f"stereo and mono outputs accepted: {outputs}")
h.check(not any(layout in outputs for layout in ("LCR", "Quadraphonic", "5.1 Surround")),
        f"no surround outputs accepted: {outputs}")
inputs = fields.get("accepted inputs", "").split()
h.check("disabled" in inputs and "mono" in inputs and "stereo" not in inputs, f"input disabled or mono only: {inputs}")
h.check(fields.get("output buses", "").endswith("(Output)"), f"output bus named Output: {fields.get('output buses')}")
h.check(fields.get("input buses", "").endswith("(Input)"), f"input bus named Input: {fields.get('input buses')}")
h.finish()
