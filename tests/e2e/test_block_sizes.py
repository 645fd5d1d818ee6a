"""Blocks longer than a step: a 16-step loop holding one short note (pitch 69,
step 0, one step long, square wave) is rendered for 8 loops at the tempos and
block sizes below. Every note-on has its note-off one step later, and the
audio is silent between the notes."""

import hosttest as h
import wavfile

h.setup()

PITCH = 69
TOTAL_STEPS = 16
RATE = 48000
state = h.write_state("one-note.bin", h.pattern_state([(PITCH, 0, 1)], total_steps=TOTAL_STEPS))

# (bpm, block size)
ROWS = [(174, 512), (174, 8192), (140, 8192), (200, 4096), (174, 16384)]

for bpm, block_size in ROWS:
    name = f"{bpm}bpm-{block_size}"
    wav, events_file, blocks_file = h.path(name + ".wav"), h.path(name + ".events"), h.path(name + ".blocks")
    h.run("render", h.BUNDLE, wav, "--state", state, "--events", events_file, "--blocks", blocks_file,
          "--sample-rate", str(RATE), "--bpm", str(bpm), "--block-size", str(block_size), "--loops", "8")

    observed, _ = h.read_events(events_file)
    samples_per_beat = 60.0 / bpm * RATE
    loop = TOTAL_STEPS * 0.25 * samples_per_beat
    step = 0.25 * samples_per_beat

    _, channels = wavfile.read_wav(wav)
    left = channels[0]
    total = len(left)

    ons = [s for s, kind, note in observed if kind == "on" and note == PITCH]
    offs = [s for s, kind, note in observed if kind == "off" and note == PITCH]
    # Eight loops, and at some tempos the ninth loop's start on the last
    # samples, too close to the end for its note-off.
    loop_starts = [k * loop for k in range(10) if int(k * loop) < total]
    ended = [on for on in ons if on + step < total - 1]
    h.check(len(ons) == len(loop_starts), f"{name}: {len(loop_starts)} note-ons, got {len(ons)}")
    h.check(len(offs) == len(ended), f"{name}: {len(ended)} note-ons that end in the render but {len(offs)} note-offs")
    h.check(all(abs(on - k * loop) <= 1 for k, on in enumerate(ons)), f"{name}: a note-on on every loop start {ons}")
    h.check(all(abs(off - on - step) <= 1 for on, off in zip(ons, offs)),
            f"{name}: every note-off one step after its note-on: {list(zip(ons, offs))}")

    # The audio: sound only while the note is on.
    sounding = [False] * total
    for on, off in zip(ons, offs + [total]):
        for i in range(on, min(off, total)):
            sounding[i] = True
    h.check(all((left[i] != 0.0) == sounding[i] for i in range(len(left))),
            f"{name}: sound exactly while the note is on")

h.finish()
