"""Blocks longer than a step: a 16-step loop holding one short note (pitch 69,
step 0, one step long, square wave) is rendered for 8 loops at the tempos and
block sizes below. Every note-on has its note-off one step later, and the
audio is silent between the notes.

Blocks longer than the loop: at 400 bpm and 22,050 Hz a block of 16,384
samples covers 4.95 beats, more than a 16-step loop, and some blocks hold the
loop end twice. Rendered so, a pattern plays the same events as rendered one
sample per block, and its note on step 16, past the loop end, never sounds."""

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


# (pitch, start step, length in steps); none reaches the last 0.1 beat of the
# loop, where the stop depends on where blocks start.
LONG_PATTERN = [(60, 0, 1), (64, 7, 2), (67, 14, 1), (72, 16, 1)]
PAST_THE_LOOP_END = 72
LONG_BPM, LONG_RATE, LONG_LOOPS = 400, 22050, 8
long_state = h.write_state("past-the-loop-end.bin", h.pattern_state(LONG_PATTERN, total_steps=TOTAL_STEPS))

renders = {}
for block_size in (16384, 1):
    name = f"long-{block_size}"
    events_file, blocks_file = h.path(name + ".events"), h.path(name + ".blocks")
    h.run("render", h.BUNDLE, h.path(name + ".wav"), "--state", long_state, "--events", events_file,
          "--blocks", blocks_file, "--sample-rate", str(LONG_RATE), "--bpm", str(LONG_BPM),
          "--block-size", str(block_size), "--start-beat", "3.5", "--loops", str(LONG_LOOPS))
    renders[block_size] = (h.read_events(events_file)[0], h.read_blocks(blocks_file))

samples_per_beat = 60.0 / LONG_BPM * LONG_RATE
loop_beats = TOTAL_STEPS * 0.25
long_events, long_blocks = renders[16384]
reference, _ = renders[1]


def twice_over_the_loop_end(block):
    start = block["ppq"] % loop_beats
    return start + block["n"] / samples_per_beat > 2 * loop_beats


h.check(any(twice_over_the_loop_end(b) for b in long_blocks), "some 16384-sample blocks hold the loop end twice")
for pitch, step, _ in LONG_PATTERN[:-1]:
    # Starting at beat 3.5, every loop pass covers each step once.
    ons = [s for s, kind, note in reference if note == pitch and kind == "on"]
    h.check(len(ons) == LONG_LOOPS, f"pitch {pitch} starts once per loop in the one-sample render: {ons}")
h.check(len(reference) > 0 and len(long_events) == len(reference)
        and all(k == rk and n == rn and abs(s - rs) <= 1 for (s, k, n), (rs, rk, rn) in zip(long_events, reference)),
        f"16384-sample blocks play the events of one-sample blocks: {long_events} vs {reference}")
for block_size, (events, _) in renders.items():
    h.check(all(note != PAST_THE_LOOP_END for _, _, note in events),
            f"blocks of {block_size}: the note on step 16 never sounds")

h.finish()
