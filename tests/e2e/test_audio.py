"""The rendered audio: host MIDI sounds with the transport stopped, a transport
stop silences everything at once, no tempo (or no position) plays no pattern,
mono output works, and the default pattern plays."""

import math

import hosttest as h
import wavfile

h.setup()


def render(name, *options):
    wav = h.path(name + ".wav")
    h.run("render", h.BUNDLE, wav, *options)
    return wavfile.read_wav(wav)


def zero_crossing_rate(samples, rate):
    crossings = sum(1 for a, b in zip(samples, samples[1:]) if (a < 0.0) != (b < 0.0))
    return crossings / 2.0 / (len(samples) / rate)


# Host MIDI with the transport stopped, on a fresh instance (default sound:
# sine, pitch shift +24, so note 45 sounds at 440 Hz).
rate, ch = render("host-midi-stopped", "--stopped", "--sample-rate", "48000", "--block-size", "480",
                  "--seconds", "2", "--at", "4800:note-on=45", "--at", "72000:note-off=45")
left = ch[0]
h.check(all(x == 0.0 for x in left[:4800]), "host MIDI: silent before the note-on")
h.check(max(abs(x) for x in left[4800:5800]) > 0.0, "host MIDI: sound from the note-on on")
middle = left[20000:60000]
h.check(min(middle) < -0.1 and max(middle) > 0.1, "host MIDI: the held note sounds (sustain)")
frequency = zero_crossing_rate(middle, rate)
h.check(abs(frequency - 440.0) < 2.0, f"host MIDI: note 45 plays 440 Hz with the +24 shift, measured {frequency:.1f}")
h.check(all(x == 0.0 for x in left[72000 + 10000:]), "host MIDI: silent once the 0.2 s release is over")
h.check(any(x != 0.0 for x in left[72000:72000 + 9000]), "host MIDI: the release rings after the note-off")
h.check(ch[0] == ch[1], "host MIDI: both channels carry the same signal")

# Mono output.
rate, ch = render("mono", "--stopped", "--channels", "1", "--seconds", "0.5", "--at", "0:note-on=57")
h.check(len(ch) == 1 and any(x != 0.0 for x in ch[0]), "mono output renders one channel with sound")

# 16-bit output keeps the same signal, rounded.
rate, ch16 = render("bits16", "--stopped", "--bits", "16", "--seconds", "0.5", "--at", "0:note-on=57")
h.check(all(abs(a - b) <= 1.0 / 32768 + 1e-9 for a, b in zip(ch16[0], ch[0])), "16-bit WAV holds the same signal")

# No tempo, or no position at all: the pattern never plays, whatever it holds.
for name, options in [("no-tempo", ["--bpm", "none", "--seconds", "6"]),
                      ("no-playhead", ["--no-playhead", "--seconds", "6"]),
                      ("tempo-removed", ["--bpm", "120", "--seconds", "6", "--at", "0:tempo=none"])]:
    rate, ch = render(name, *options)
    h.check(all(x == 0.0 for x in ch[0]), f"{name}: no pattern notes, silent output")

# A transport stop ends every sound on its sample: pattern notes with a long
# release and a held host MIDI note alike.
long_release = h.write_state("long-release.bin", h.pattern_state(
    [(60, 0, 8), (67, 2, 8), (72, 4, 30)], waveform=0, attack=0.01, decay=0.1, sustain=0.7, release=2.0, volume=0.4))
rate, ch = render("stop-silences", "--state", long_release, "--sample-rate", "48000", "--block-size", "512",
                  "--seconds", "3", "--at", "1000:note-on=50", "--at", "60000:stop")
left = ch[0]
h.check(max(abs(x) for x in left[50000:60000]) > 0.05, "stop: notes sound before the stop")
h.check(all(x == 0.0 for x in left[60000:]), "stop: silent from the stop's first sample on, no release tail")

# The demo: a fresh instance's default pattern at 120 bpm for two loops.
rate, ch = render("demo", "--bpm", "120", "--loops", "2")
h.check(len(ch) == 2 and len(ch[0]) == 16 * 24000, f"demo: two 8-beat loops at 120 bpm, {len(ch[0])} samples")
h.check(any(x != 0.0 for x in ch[0]), "demo: the default pattern plays")
peak = max(abs(x) for x in ch[0])
h.check(peak < 2.0 and not any(math.isnan(x) for x in ch[0]), f"demo: sane level, peak {peak:.3f}")
h.finish()
