"""Exported MIDI files hold what the plug-in plays. For patterns whose notes of
one pitch stack, overlap and touch in any list order, the built plug-in plays
one loop in the host (its note-event log), the plug-in's MIDI writer exports
the same pattern (the export tool), and mido, an independent reader, reads the
file back in the file's own event order. Per key the file's notes must be the
played ones, with no two notes of a key sounding at once, no stray note-off,
and a key's note-off before its next note-on at the same tick.

Usage: test_midi_export.py HOST BUNDLE EXPORT_TOOL"""

import random
import subprocess
import sys

import mido

import hosttest as h

h.setup()
EXPORT_TOOL = sys.argv[3]

SAMPLE_RATE = 48000
SAMPLES_PER_STEP = SAMPLE_RATE * 60 // 120 // 4   # 120 bpm
TICKS_PER_STEP = 240
# Playback stops notes that last to the loop end up to 0.1 beat early (in the
# first block that begins that close to it); the file keeps them to the end.
LOOP_END_WINDOW = SAMPLES_PER_STEP * 4 // 10


def played_notes(name, notes, total_steps, block_size):
    """(pitch, start step, end step) of every note the plug-in sounds in the
    first loop, from the host's event log of the built plug-in."""
    state = h.write_state(name + ".bin", h.pattern_state(notes, total_steps=total_steps))
    loop_samples = total_steps * SAMPLES_PER_STEP
    events_file = h.path(name + ".events")
    h.run("render", h.BUNDLE, h.path(name + ".wav"), "--state", state, "--events", events_file,
          "--sample-rate", str(SAMPLE_RATE), "--bpm", "120", "--block-size", str(block_size),
          "--samples", str(loop_samples + SAMPLES_PER_STEP))
    events, _ = h.read_events(events_file)

    def step_of(sample):
        step = round(sample / SAMPLES_PER_STEP)
        if abs(sample - step * SAMPLES_PER_STEP) <= 2:
            return step
        if loop_samples - LOOP_END_WINDOW <= sample < loop_samples:
            return total_steps
        h.check(False, f"{name}: playback event at sample {sample}, off the step grid")
        return step

    # A note-on of a sounding pitch ends the note before it (the log shows a
    # note-off and note-on on one sample as a note-on too).
    sounding, played = {}, []
    for sample, kind, pitch in events:
        if pitch in sounding:
            played.append((pitch, step_of(sounding.pop(pitch)), step_of(sample)))
        if kind == "on" and sample < loop_samples - 2:
            sounding[pitch] = sample
    h.check(not sounding, f"{name}: notes {sorted(sounding)} still sound after the first loop")
    return played


def file_notes(name, path):
    """(key, start step, end step) of the file's notes, paired in file order,
    and what did not pair cleanly."""
    midi = mido.MidiFile(path)
    problems = []
    if (midi.type, midi.ticks_per_beat, len(midi.tracks)) != (1, 960, 1):
        problems.append(f"type {midi.type}, {midi.ticks_per_beat} ticks, {len(midi.tracks)} tracks")
        return [], problems

    tick, sounding, notes = 0, {}, []
    for message in midi.tracks[0]:
        tick += message.time
        if message.is_meta:
            continue
        if tick % TICKS_PER_STEP:
            problems.append(f"event at tick {tick}, off the step grid")
        key = message.note
        if message.type == "note_on" and message.velocity > 0:
            if key in sounding:
                problems.append(f"note-on of key {key} at tick {tick} while it sounds")
                continue
            sounding[key] = tick
        elif key not in sounding:
            problems.append(f"note-off of key {key} at tick {tick} with no note sounding")
        else:
            start = sounding.pop(key)
            if start == tick:
                problems.append(f"note of no length, key {key} at tick {tick}")
            notes.append((key, start // TICKS_PER_STEP, tick // TICKS_PER_STEP))
    problems += [f"key {key} never ends" for key in sorted(sounding)]
    return notes, problems


def export(name, notes, mode):
    target = h.path(f"{name}-{mode}.mid")
    command = [EXPORT_TOOL, h.host_argument(target), mode] + [f"{p}:{s}:{l}:100" for p, s, l in notes]
    if h.HOST_RUNNER:
        command.insert(0, h.HOST_RUNNER)
    result = subprocess.run(command, capture_output=True, text=True, timeout=120)
    h.check(result.returncode == 0, f"{name}: export tool exited with {result.returncode}: {result.stderr.strip()}")
    return target


def expected_keys(played, mode):
    if mode == "main":
        return sorted(n for n in played if n[0] >= 30)
    return sorted((p + 24, s, e) for p, s, e in played if 12 <= p <= 31)


def within_loop(notes, total_steps):
    """The file holds notes past the loop end at their full length; one loop
    of playback ends at the loop end."""
    return sorted((k, s, min(e, total_steps)) for k, s, e in notes if s < total_steps)


def crowded(rng, total_steps):
    """Notes of a few pitches on the first steps, so that they stack, touch and
    overlap, in random list order; some start near or past the loop end."""
    pitches = [30, 31, 43, 50, 20]
    span = min(total_steps + 3, 6 + rng.randrange(total_steps))
    notes = []
    for _ in range(4 + rng.randrange(20)):
        start = total_steps - 3 + rng.randrange(6) if rng.randrange(10) == 0 else rng.randrange(span)
        notes.append((rng.choice(pitches), start, 1 + rng.randrange(8)))
    return notes


rng = random.Random(18)
CASES = [
    # name, pattern [(pitch, start, length)], loop length, block size
    ("overlapping", [(50, 13, 3), (50, 14, 3)], 16, 600),
    ("stacked", [(43, 0, 1), (43, 0, 3), (43, 0, 2)], 16, 512),
    ("touching-later-first", [(60, 4, 2), (60, 0, 4)], 16, 512),
    ("past-the-loop-end", [(30, 14, 4), (30, 15, 6), (30, 0, 1), (31, 3, 2), (31, 3, 1)], 16, 600),
] + [(f"random-{i}", crowded(rng, steps), steps, block)
     for i, (steps, block) in enumerate([(16, 512), (17, 600), (23, 512), (32, 600), (47, 512), (64, 512),
                                         (100, 600), (128, 512)])]

for name, notes, total_steps, block_size in CASES:
    played = played_notes(name, notes, total_steps, block_size)
    for mode in ("main", "bass"):
        found, problems = file_notes(name, export(name, notes, mode))
        for problem in problems:
            h.check(False, f"{name} ({mode}): {problem}")
        expected = expected_keys(played, mode)
        h.check(within_loop(found, total_steps) == expected,
                f"{name} ({mode}): file notes {within_loop(found, total_steps)}, played {expected}; pattern {notes}")
    print(f"{name}: {len(played)} notes played, {total_steps} steps, blocks of {block_size}")

h.finish()
