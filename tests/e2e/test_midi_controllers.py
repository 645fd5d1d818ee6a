"""MIDI controllers from the host reach the synthesiser. A VST3 host has no
controller events: it asks the plug-in's MIDI mapping which parameter stands
for a controller on a channel and sends that parameter's changes, which the
framework's wrapper turns back into controller messages on their sample.
Shown in audio with the transport stopped and a fresh instance's sound (sine,
0.2 s release): the sustain pedal holds a released note on its own channel
only, and all-notes-off on the note's channel releases it."""

import hosttest as h
import wavfile

h.setup()

RELEASE = 9600 + 400   # 0.2 s at 48 kHz, and a little more


def render(name, *events):
    wav = h.path(name + ".wav")
    options = ["--stopped", "--sample-rate", "48000", "--block-size", "512", "--seconds", "2"]
    for event in events:
        options += ["--at", event]
    h.run("render", h.BUNDLE, wav, *options)
    return wavfile.read_wav(wav)[1][0]


def sounds(samples, start, end):
    return max(abs(x) for x in samples[start:end]) > 0.1


def silent(samples, start, end=None):
    return all(x == 0.0 for x in samples[start:end])


# The pedal (controller 64) goes down between note-on and note-off: the note
# sounds on after its note-off until the pedal comes up, then its release runs.
left = render("pedal", "4800:note-on=45", "9600:cc=64/127", "24000:note-off=45", "60000:cc=64/0")
h.check(sounds(left, 24000 + RELEASE, 60000), "sustain pedal on channel 1 holds the released note")
h.check(silent(left, 60000 + RELEASE), "the note's release runs once the pedal comes up")

# The same pedal on another channel leaves a channel-1 note alone: every
# channel has a controller mapping of its own.
left = render("pedal-other-channel", "4800:note-on=45", "9600:cc=64/127/2", "24000:note-off=45", "60000:cc=64/0/2")
h.check(sounds(left, 6000, 24000), "the note sounds until its note-off")
h.check(silent(left, 24000 + RELEASE), "a pedal on channel 2 does not hold a channel-1 note")

# All notes off (controller 123) on the note's channel releases a held note.
left = render("all-notes-off", "4800:note-on=45", "48000:cc=123/0")
h.check(sounds(left, 24000, 48000), "the held note sounds before all-notes-off")
h.check(silent(left, 48000 + RELEASE), "all-notes-off on channel 1 releases the held note")

h.finish()
